/*
 * Draws the switch that sends unanswered calls to Vemba and leads the user through dialling the
 * network code behind it. rebuild() fills the whole column afresh from the fields, so an action
 * changes fields first and then calls it. send() checks readiness, dials and leaves a question
 * open; confirm() takes the answer and is the one place here that writes the saved switch, which
 * rebuild() watches. The widget can be gone after an await, so coroutines that touch it afterwards
 * go through a QPointer.
 */
#include "features/calls/presentation/forward_steps.h"

#include <QVBoxLayout>

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/platform/clipboard.h"
#include "core/widgets/empty_layout.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/palette_text.h"
#include "features/auth/presentation/widgets/text_button.h"
#include "features/calls/data/forward_setup.h"
#include "features/calls/domain/forward_codes.h"
#include "features/calls/presentation/forward_views.h"

namespace vemba {

ForwardSteps::ForwardSteps(Container& container, QString line, Ready ready, std::optional<AnsweredCall> lastAnswered,
                           std::optional<int> ringSeconds, QWidget* parent)
    : QWidget(parent),
      watcher_(this, [this] { rebuild(); }, &container),
      line_(std::move(line)),
      ready_(std::move(ready)),
      lastAnswered_(std::move(lastAnswered)),
      ringSeconds_(ringSeconds) {
  setObjectName(QStringLiteral("forward-steps"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(12);
  // The first build has to wait for column_, which rebuild() empties and fills.
  watcher_.rebuildNow();
  // Whether a dialler takes the code decides the help's form; until known, the help has no Dial.
  QPointer<ForwardSteps> self(this);
  std::shared_ptr<ForwardDialer> dialer = container.read(forwardDialerProvider);
  // The widget and the dialler are passed as parameters because a coroutine keeps those in its own
  // frame, while captures would die with the temporary closure.
  fireAndLog([](QPointer<ForwardSteps> self, std::shared_ptr<ForwardDialer> dialer) -> QCoro::Task<> {
    // No dialler gives false, which is also what canDial_ starts with, so nothing is drawn again
    // in that case.
    const bool can = dialer && co_await dialer->canDial();
    if (!self || self->canDial_ == can) co_return;
    self->canDial_ = can;
    self->rebuild();
  }(self, std::move(dialer)), QStringLiteral("forwarding dialler"));
}

void ForwardSteps::setSetup(QString line, std::optional<AnsweredCall> lastAnswered, std::optional<int> ringSeconds) {
  // An equal set-up returns early, since a rebuild replaces every button and text on screen. The
  // open question, the help and a running send live in other fields and outlast a change.
  if (line == line_ && lastAnswered == lastAnswered_ && ringSeconds == ringSeconds_) return;
  line_ = std::move(line);
  lastAnswered_ = std::move(lastAnswered);
  ringSeconds_ = ringSeconds;
  rebuild();
}

int ForwardSteps::ringSeconds() const { return forwardRingSeconds(ringSeconds_); }

QString ForwardSteps::codeInPlay() const {
  // While the question is open this stays the code that was sent, even if a new line or ring time
  // would now give another. Otherwise it is the code for the opposite of the current state: the
  // off code when on.
  if (pendingConfirm_) return plainCode(lastCode_);
  const ForwardCodes codes = forwardCodes(line_, ringSeconds_);
  return plainCode(on_ ? codes.off : codes.on);
}

QString ForwardSteps::helpText() const {
  const ForwardCodes c = forwardCodes(line_, ringSeconds_);
  return QStringLiteral("Dial ") + c.on + QStringLiteral(" to turn it on and ") + c.off + QStringLiteral(" to turn it off") +
         QStringLiteral(", or ") + c.check + QStringLiteral(" to see where unanswered calls go") + QStringLiteral(". ") +
         QStringLiteral("If Vemba answers every call, dial ") + c.off +
         QStringLiteral(": it clears every forwarding setting, forward-all too. Don't use Settings → Phone → Call "
                        "Forwarding: it sends every call.");
}

void ForwardSteps::rebuild() {
  const std::optional<bool> saved = watcher_.watch(forwardingOnProvider);
  // With no saved switch, an answered call counts as proof: nothing saved and a last answered call
  // gives on, nothing saved and no such call gives off.
  const bool isOn = saved.value_or(lastAnswered_.has_value());
  // codeInPlay() reads on_, so this comes before the code is asked for.
  on_ = isOn;
  emptyLayout(column_);
  const QString code = codeInPlay();
  const int ring = ringSeconds();

  column_->addWidget(new ForwardStatus(isOn, isOn ? lastAnswered_ : std::nullopt, this));
  if (help_) {
    // An open question decides the direction, not the switch: after the off code was sent
    // pendingConfirm_ is false, so the card explains turning off although isOn is still true.
    const bool turningOn = pendingConfirm_.value_or(!isOn);
    std::function<void()> onDial;
    // An empty onDial makes KeypadCode leave out Dial and list the steps by hand. The code is
    // captured by value, so the button dials exactly what its card shows.
    if (canDial_) onDial = [this, code] { dial(code); };
    column_->addWidget(new KeypadCode(code, turningOn, ring, copied_, [this, code] { copy(code); }, std::move(onDial), this));
  }
  const QString oneMoment = QStringLiteral("One moment…");
  if (pendingConfirm_) {
    column_->addWidget(new ForwardConfirm(*pendingConfirm_, copied_, ring, [this](bool worked) { confirm(worked); }, this));
  } else if (isOn) {
    // While a send runs the pill gets an empty action, so a second tap starts nothing; send()
    // checks busy_ as well.
    auto* off = new OutlinePill(busy_ ? oneMoment : QStringLiteral("Turn off"),
                                busy_ ? std::function<void()>() : [this] {
                                  fireAndLog(send(QStringLiteral("##002#"), false), QStringLiteral("forwarding off"));
                                },
                                {}, this);
    off->setObjectName(QStringLiteral("forward-off"));
    off->setAccessibleName(QStringLiteral("Turn off call forwarding"));
    column_->addWidget(off);
  } else {
    PillOptions pill;
    pill.icon = QStringLiteral("phone_forwarded");
    const QString onCode = forwardCodes(line_, ringSeconds_).on;
    auto* onButton = new InkPill(busy_ ? oneMoment : QStringLiteral("Turn on"),
                                 busy_ ? std::function<void()>() : [this, onCode] {
                                   fireAndLog(send(onCode, true), QStringLiteral("forwarding on"));
                                 },
                                 pill, this);
    onButton->setObjectName(QStringLiteral("forward-on"));
    onButton->setAccessibleName(QStringLiteral("Turn on call forwarding"));
    column_->addWidget(onButton);
  }
  auto* trouble = new TextButton(help_ ? QStringLiteral("Hide help") : QStringLiteral("Having trouble?"),
                                 role(&AppPalette::primary), 14, [this] { toggleHelp(); }, this);
  trouble->setObjectName(QStringLiteral("forward-code"));
  trouble->setAccessibleName(trouble->text());
  column_->addWidget(trouble, 0, Qt::AlignHCenter);
  if (help_) {
    auto* text = new PaletteText(helpText(), {dmSans(13), role(&AppPalette::muted), 1.45, 0}, this);
    text->setObjectName(QStringLiteral("forward-help"));
    column_->addWidget(text);
  }
  updateGeometry();
}

void ForwardSteps::toggleHelp() {
  help_ = !help_;
  rebuild();
}

QCoro::Task<> ForwardSteps::send(QString code, bool turningOn) {
  if (busy_) co_return;
  busy_ = true;
  rebuild();
  QPointer<ForwardSteps> self(this);
  // Everything needed from the container and from ready_ is copied into locals before the first
  // await; after it the widget may no longer exist.
  Container& container = watcher_.container();
  std::shared_ptr<Analytics> analytics = container.read(analyticsProvider);
  std::shared_ptr<ForwardDialer> dialer = container.read(forwardDialerProvider);
  std::shared_ptr<Clipboard> clipboard = container.read(clipboardProvider);
  Ready ready = ready_;
  std::exception_ptr failure;
  try {
    // Only turning on needs the user's number. Without a ready function, or when it answers false,
    // the send ends here: no event, no dialling, no question.
    if (turningOn && !(ready && co_await ready())) {
      if (self) {
        self->busy_ = false;
        self->rebuild();
      }
      co_return;
    }
    const QString plain = plainCode(code);
    track(*analytics, QStringLiteral("call_forwarding_code_sent"), Json{{"on", turningOn}});
    const DialResult result = dialer ? co_await dialer->dial(plain) : DialResult::unsupported;
    // Either way the user dials by hand: the code waits on the clipboard.
    bool copied = false;
    if ((result == DialResult::tried || result == DialResult::unsupported) && clipboard) {
      clipboard->setText(plain);
      copied = true;
    }
    if (self) {
      // The question opens whatever the dial result was, because the result doesn't tell whether
      // the network took the code. Only a throw skips it.
      self->pendingConfirm_ = turningOn;
      self->copied_ = copied;
      self->lastCode_ = plain;
      if (copied) self->help_ = true;
    }
  } catch (...) {
    // Held back until busy_ is cleared below, so the buttons work again before the caller sees the
    // failure.
    failure = std::current_exception();
  }
  if (self) {
    self->busy_ = false;
    self->rebuild();
  }
  if (failure) std::rethrow_exception(failure);
}

void ForwardSteps::confirm(bool worked) {
  // Taken before the reset, since the event and the switch still need it. A pending false with
  // worked true saves off; with worked false the saved switch stays as it was and the help opens.
  const std::optional<bool> pending = pendingConfirm_;
  pendingConfirm_.reset();
  copied_ = false;
  help_ = !worked;
  if (pending) {
    track(*watcher_.container().read(analyticsProvider), QStringLiteral("call_forwarding_confirmed"),
          Json{{"on", *pending}, {"worked", worked}});
    if (worked) watcher_.container().read(forwardingOnProvider.notifier())->set(*pending);
  }
  rebuild();
}

void ForwardSteps::copy(const QString& code) {
  if (std::shared_ptr<Clipboard> clipboard = watcher_.container().read(clipboardProvider)) clipboard->setText(plainCode(code));
  copied_ = true;
  rebuild();
}

void ForwardSteps::dial(const QString& code) {
  std::shared_ptr<ForwardDialer> dialer = watcher_.container().read(forwardDialerProvider);
  if (!dialer) return;
  // The dial result is dropped and no question is opened. The coroutine uses only its own
  // parameters, so it may outlive the widget.
  fireAndLog([](std::shared_ptr<ForwardDialer> dialer, QString code) -> QCoro::Task<> {
    co_await dialer->dial(std::move(code));
  }(dialer, plainCode(code)), QStringLiteral("forwarding dial"));
}

}  // namespace vemba
#include "moc_forward_steps.cpp"
