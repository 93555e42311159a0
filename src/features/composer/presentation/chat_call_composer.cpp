#include "features/composer/presentation/chat_call_composer.h"

#include <QHBoxLayout>

#include <QLabel>
#include <QVBoxLayout>

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/design/app_palette.h"
#include "core/design/text_style.h"
#include "core/widgets/theme_colors.h"
#include "features/calls/presentation/call_mode.h"
#include "features/calls/presentation/call_row.h"

namespace vemba {

namespace {

// A transcript that turns into a call request once it arrives; a missing one stays missing and
// records nothing.
// `from` is where the call mode was on ("home" or "chat").
QCoro::Task<std::optional<QString>> asCallRequest(QCoro::Task<std::optional<QString>> transcript,
                                                  std::shared_ptr<Analytics> analytics, QString from) {
  const std::optional<QString> text = co_await std::move(transcript);
  if (!text) co_return std::nullopt;
  if (analytics)
    track(*analytics, QStringLiteral("call_requested"), Json{{"from", from.toStdString()}, {"voice", true}});
  co_return std::optional<QString>(callRequest(*text));
}

}  // namespace

ChatCallComposer::ChatCallComposer(Container& container, ChatCallComposerSetup setup, QWidget* parent)
    : QWidget(parent), options_(std::move(setup)), watcher_(this, [this] { rebuild(); }, &container) {
  setObjectName(QStringLiteral("chat-call-composer"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Call mode's question: a bubble at the start of the row, at most 78 % of it, made when call mode first
  // comes on (most composers never show it).
  question_ = new QWidget(this);
  question_->setObjectName(QStringLiteral("call-mode-question"));
  question_->hide();
  column->addWidget(question_);
  ComposerSetup inner;
  inner.conversationId = options_.conversationId;
  inner.hint = options_.hint;
  inner.note = options_.note;
  inner.attachments = options_.attachments;
  inner.voiceMessages = options_.voiceMessages;
  inner.takesPrefill = options_.takesPrefill;
  composer_ = new ThreadComposer(container, std::move(inner), this);
  column->addWidget(composer_);
  connect(composer_, &ThreadComposer::sendRequested, this,
          [this](const QString& text, const QList<MediaRef>& media) { emit sendRequested(asked(text), media); });
  connect(composer_, &ThreadComposer::voiceRequested, this, [this](const VoiceTranscript& transcript) {
    if (!inCall_ || !mode_) {
      emit voiceRequested(transcript);
      return;
    }
    const QString from = mode_->from();
    mode_->end();
    emit voiceRequested(VoiceTranscript(asCallRequest(transcript.take(), analytics_, from)));
  });
  connect(composer_, &ThreadComposer::callTapped, this, [this] {
    if (mode_) mode_->toggle();
  });
  watcher_.rebuildNow();
}

void ChatCallComposer::setHint(const QString& hint) {
  options_.hint = hint;
  watcher_.scheduleRebuild();
}

void ChatCallComposer::setNote(std::optional<QString> note) {
  options_.note = std::move(note);
  composer_->setNote(options_.note);
}

void ChatCallComposer::setCallAvailable(bool available) {
  options_.callAvailable = available;
  watcher_.scheduleRebuild();
}

QString ChatCallComposer::asked(const QString& text) {
  if (!inCall_ || !mode_) return text;
  mode_->requested(false);
  mode_->end();
  return callRequest(text);
}

void ChatCallComposer::rebuild() {
  // Home (no conversation yet) has the call mode without an id, the one the shell and a fresh start use.
  const std::optional<QString> id =
      options_.conversationId.isEmpty() ? std::nullopt : std::optional<QString>(options_.conversationId);
  // Without the switch the call mode is not consulted at all.
  inCall_ = options_.callAvailable && watcher_.watch(callModeProvider(id));
  mode_ = options_.callAvailable ? watcher_.read(callModeProvider(id).notifier()) : nullptr;
  analytics_ = watcher_.read(analyticsProvider);
  if (inCall_ && !question_->layout()) {
    auto* questionRow = new QHBoxLayout(question_);
    questionRow->setContentsMargins(20, 8, 20, 0);
    questionRow->setSpacing(0);
    auto* bubble = new CallQuestionBubble(question_);
    // The row carries the question's name.
    bubble->setObjectName(QStringLiteral("call-mode-question-bubble"));
    questionRow->addWidget(bubble, 78);
    questionRow->addStretch(22);
  }
  question_->setVisible(inCall_);
  composer_->setHint(inCall_ ? QStringLiteral("Who to call and what to say…") : options_.hint);
  composer_->setCallOffered(mode_ != nullptr);
}

}  // namespace vemba
#include "moc_chat_call_composer.cpp"
