/*
 * Runs the composer's single button, which sends typed text, starts a dictation, or ends one and
 * puts its words in the field. Text edits, flag changes and dictation state lead to rebuild(),
 * which picks the button's look and callback afresh. Tapping the mic asks for consent, then starts
 * the shared dictation and keeps its token; while that token is held, this control may finish or
 * cancel it. The widget's coroutines can outlive it, so they check a QPointer after waiting,
 * before touching members.
 */
#include "features/dictation/presentation/widgets/mic_or_send.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>

#include "core/async/fire_and_log.h"
#include "core/async/scheduler.h"
#include "core/network/connection_supervisor.h"
#include "core/widgets/vemba_toast.h"
#include "features/auth/domain/auth_providers.h"
#include "features/dictation/presentation/dictation_providers.h"
#include "features/dictation/presentation/widgets/ai_consent_sheet.h"
#include "features/dictation/presentation/widgets/composer_action_button.h"

namespace vemba {

namespace {
// Gives askConsent a task of the same type as the sheet's when no widget is left.
QCoro::Task<bool> declined() { co_return false; }

QString textOf(const QWidget* field) {
  if (auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
  if (auto* edit = qobject_cast<const QPlainTextEdit*>(field)) return edit->toPlainText();
  return {};
}

void setTextOf(QWidget* field, const QString& text) {
  if (auto* line = qobject_cast<QLineEdit*>(field)) line->setText(text);
  if (auto* edit = qobject_cast<QPlainTextEdit*>(field)) {
    // setPlainText leaves the cursor at the start, unlike QLineEdit::setText, so it is moved to
    // where typing goes on.
    edit->setPlainText(text);
    edit->moveCursor(QTextCursor::End);
  }
}
}  // namespace

// A missing, empty or unreadable user id falls back to one shared key, so asking for consent does
// not fail because the id can't be read.
QString consentUserKey(Container& container) {
  std::optional<QString> uid;
  try {
    uid = container.read(currentUidProvider);
  } catch (...) {
  }
  return uid && !uid->isEmpty() ? *uid : QStringLiteral("signed-out");
}

QCoro::Task<bool> askConsent(std::shared_ptr<AiConsentGate> gate, QString userKey, QPointer<QWidget> context) {
  // Named before the co_await: g++ 12 destroys a closure written inside one twice.
  AiConsentGate::Ask ask = [context]() -> QCoro::Task<bool> {
    return context ? showAiConsentSheet(context) : declined();
  };
  QCoro::Task<bool> answer = gate->ensure(std::move(userKey), std::move(ask));
  co_return co_await std::move(answer);
}

MicOrSend::MicOrSend(QWidget* field, std::function<void()> onSend, bool enabled, bool busy, int minChars,
                     QString micKey, QString sendKey, QWidget* parent, Container* container)
    : QWidget(parent),
      onSend_(std::move(onSend)),
      enabled_(enabled),
      busy_(busy),
      minChars_(minChars),
      micKey_(std::move(micKey)),
      sendKey_(std::move(sendKey)),
      watcher_(this, [this] { rebuild(); }, container) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  button_ = new ComposerActionButton(ComposerAction::mic, nullptr, false, false, this);
  row->addWidget(button_);
  escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Window scope lets Escape work while the text field has the focus. rebuild() enables it only
  // while this control holds a dictation, so Escape is otherwise left to the window.
  escape_->setContext(Qt::WindowShortcut);
  escape_->setEnabled(false);
  connect(escape_, &QShortcut::activated, this, [this] {
    if (dictation_ && dictation_->holds(token_))
      fireAndLog(dictation_->cancel(token_), QStringLiteral("[dictation] cancel failed"));
  });
  dictation_ = watcher_.read(dictationProvider.notifier());
  lifecycle_ = watcher_.read(appLifecycleProvider)->changes().listen([this](const AppLifecycleState& s) {
    lifecycleChanged(s);
  });
  setField(field);
  // rebuild() uses button_, escape_ and dictation_, so this comes after they are set; it also
  // gives the button its first real state and callback.
  watcher_.rebuildNow();
}

MicOrSend::~MicOrSend() {
  // A recording this control started never outlives it; one started elsewhere is left running.
  if (dictation_ && dictation_->holds(token_)) {
    // Captures copies, not this, which may be gone when the task runs.
    Scheduler::microtask(
        [d = dictation_, t = token_] { fireAndLog(d->cancel(t, true), QStringLiteral("[dictation] cancel failed")); });
  }
}

DictationNotifier& MicOrSend::dictation() { return *dictation_; }

void MicOrSend::setField(QWidget* field) {
  if (field_ == field) return;
  disconnect(textListener_);
  field_ = field;
  auto changed = [this] { watcher_.scheduleRebuild(); };
  if (auto* line = qobject_cast<QLineEdit*>(field))
    textListener_ = connect(line, &QLineEdit::textChanged, this, changed);
  else if (auto* edit = qobject_cast<QPlainTextEdit*>(field))
    textListener_ = connect(edit, &QPlainTextEdit::textChanged, this, changed);
  watcher_.scheduleRebuild();
}

void MicOrSend::setEnabledFlag(bool enabled) {
  enabled_ = enabled;
  watcher_.scheduleRebuild();
}

void MicOrSend::setBusy(bool busy) {
  busy_ = busy;
  watcher_.scheduleRebuild();
}

void MicOrSend::rebuild() {
  const DictationState state = watcher_.watch(dictationProvider);
  const bool mine = dictation_->holds(token_);
  // A notice that ends this control's dictation is shown once, as an error toast.
  if (state.notice != lastNotice_) {
    // Remembering an empty notice too lets the same text count as new after it was cleared.
    lastNotice_ = state.notice;
    if (state.notice && token_ && dictation_->noticeOwner() == token_) VembaToast::error(this, *state.notice);
  }
  // Comes after the notice check, which needs the token of a dictation that has just ended. While
  // tapMic() is still waiting the token stays, so the notice of a failed start can be matched too.
  if (!mine && token_ && !preparing_) token_ = DictationToken{};
  escape_->setEnabled(mine);

  // Length is counted after trimming: with minChars_ at 2, " a " counts as 1 and shows the mic,
  // while "ab" shows send. Text typed during preparation still shows the busy mic.
  const QString text = field_ ? textOf(field_).trimmed() : QString();
  if (mine && (state.phase == DictationPhase::recording || state.phase == DictationPhase::transcribing)) {
    button_->setObjectName(sendKey_);
    // Disabled while transcribing, so a second tap can't finish the same dictation again.
    button_->set(ComposerAction::send, state.phase == DictationPhase::recording, false);
    button_->setOnTap([this] { stop(true); });
  } else if (text.size() < minChars_ || preparing_ || (mine && state.phase == DictationPhase::starting)) {
    button_->setObjectName(micKey_);
    button_->set(ComposerAction::mic, enabled_ && !busy_,
                 preparing_ || (mine && state.phase == DictationPhase::starting));
    button_->setOnTap([this] { tapMic(); });
  } else {
    button_->setObjectName(sendKey_);
    button_->set(ComposerAction::send, enabled_, busy_);
    button_->setOnTap([this] {
      if (onSend_) onSend_();
    });
  }
}

QCoro::Task<> MicOrSend::tapMic() {
  if (!enabled_ || busy_ || preparing_ || dictation_->state().phase != DictationPhase::idle) co_return;
  QPointer<MicOrSend> self(this);
  std::shared_ptr<DictationNotifier> dictation = dictation_;
  // Set before the first wait, so a second tap while consent is pending returns above. Each exit
  // that finds the widget alive has to clear it, or the mic would stay busy.
  preparing_ = true;
  watcher_.scheduleRebuild();
  bool agreed = false;
  try {
    QCoro::Task<bool> consent =
        askConsent(watcher_.read(aiConsentGateProvider), consentUserKey(watcher_.container()), QPointer<QWidget>(this));
    agreed = co_await std::move(consent);
  } catch (...) {
    if (self) {
      preparing_ = false;
      watcher_.scheduleRebuild();
      showError(self, std::current_exception());
    }
    co_return;
  }
  // A control destroyed during consent starts nothing, since no one would hold the token.
  if (!self) co_return;
  if (!agreed) {
    preparing_ = false;
    dictation->say(DictationNotifier::kDeclinedNotice);
    // Declining is this control's own answer: it tells the user here.
    VembaToast::error(this, DictationNotifier::kDeclinedNotice);
    watcher_.scheduleRebuild();
    co_return;
  }
  DictationStart start = dictation->start();
  // Stored before waiting for the start, so Escape, the destructor or a hidden window can already
  // cancel it.
  token_ = start.token;
  watcher_.scheduleRebuild();
  co_await std::move(start.started);
  if (!self) co_return;
  preparing_ = false;
  watcher_.scheduleRebuild();
}

QCoro::Task<> MicOrSend::stop(bool send) {
  if (!dictation_->holds(token_)) co_return;
  QPointer<MicOrSend> self(this);
  std::shared_ptr<DictationNotifier> dictation = dictation_;
  const std::optional<QString> words = co_await dictation->finish(token_);
  if (!self) co_return;
  watcher_.scheduleRebuild();
  if (!words || !field_) co_return;
  // "Buy milk " plus "and eggs" becomes "Buy milk and eggs"; an empty field gets the words alone.
  // onSend_ takes no text, so the field is filled first.
  QString typed = textOf(field_);
  while (!typed.isEmpty() && typed.back().isSpace()) typed.chop(1);
  setTextOf(field_, typed.isEmpty() ? *words : typed + QLatin1Char(' ') + *words);
  if (send && onSend_) onSend_();
}

void MicOrSend::lifecycleChanged(AppLifecycleState state) {
  if (state != AppLifecycleState::hidden && state != AppLifecycleState::paused) return;
  if (!dictation_->holds(token_)) return;
  // Transcribing has no branch below: the recording has already ended, so there is nothing to
  // stop.
  const DictationPhase phase = dictation_->state().phase;
  // Nothing is sent without the user: a hidden window keeps the transcript in the field.
  if (phase == DictationPhase::recording)
    stop(false);
  else if (phase == DictationPhase::starting)
    fireAndLog(dictation_->cancel(token_, true), QStringLiteral("[dictation] cancel failed"));
}

}  // namespace vemba
#include "moc_mic_or_send.cpp"
