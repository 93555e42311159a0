/*
 * Builds the card of a running call once and afterwards changes only its texts, visibility and
 * button, so the answer field outlives each change of the call. What is shown goes through
 * refresh(), which reads the held call, the sending flag and the field's text; typing, a new call
 * and both ends of a send each run it. A send goes to the call's notifier, and runFor brings back
 * success or failure.
 */
#include "features/calls/pages/call_live_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/container/container.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/run_for.h"
#include "core/widgets/status_dot.h"
#include "core/widgets/vemba_toast.h"
#include "features/calls/domain/call_errors.h"
#include "features/calls/presentation/call_views.h"
#include "features/calls/presentation/calls_notifier.h"

namespace vemba {

namespace {

// The default branch takes in every phase other than placing and ringing, so the line alone does
// not prove that someone is talking.
QString liveLine(CallPhase phase) {
  switch (phase) {
    case CallPhase::placing: return QStringLiteral("Vemba is calling…");
    case CallPhase::ringing: return QStringLiteral("Ringing…");
    default: return QStringLiteral("Vemba is on the call");
  }
}

}  // namespace

CallLiveCard::CallLiveCard(Container& container, const PhoneCall& call, QWidget* parent)
    : QWidget(parent), container_(container), call_(call) {
  setObjectName(QStringLiteral("call-live"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* inner = new QWidget;
  inner->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* status = new QHBoxLayout;
  status->setSpacing(10);
  status->addWidget(new StatusDot(true, 8, role(&AppPalette::success), inner), 0, Qt::AlignVCenter);
  line_ = new PaletteText(QString(), {dmSans(15, 500), role(&AppPalette::ink), 1.3, 0}, inner);
  status->addWidget(line_, 1);
  column->addLayout(status);

  ask_ = new QWidget(inner);
  auto* askColumn = new QVBoxLayout(ask_);
  askColumn->setContentsMargins(0, 14, 0, 0);
  askColumn->setSpacing(10);
  question_ = new PaletteText(QString(), {dmSans(15), role(&AppPalette::ink), 1.45, 0}, ask_);
  question_->setObjectName(QStringLiteral("call-pending-question"));
  askColumn->addWidget(question_);
  VembaField::Options options;
  options.hint = QStringLiteral("Your answer, said on the call");
  options.key = QStringLiteral("call-answer");
  options.onChanged = [this](const QString&) { refresh(); };
  // Submitting from the field does not pass through the pill, so send() has to check for blank
  // text and a send under way by itself.
  options.onSubmitted = [this](const QString&) { send(); };
  field_ = new VembaField(options, ask_);
  field_->editor()->setAccessibleName(options.hint);
  askColumn->addWidget(field_);
  PillOptions pill;
  pill.height = 44;
  pill.expand = false;
  tell_ = new InkPill(QStringLiteral("Tell them"), [this] { send(); }, pill, ask_);
  tell_->setObjectName(QStringLiteral("call-answer-send"));
  askColumn->addWidget(tell_, 0, Qt::AlignLeft);
  column->addWidget(ask_);

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(new CallCard(inner, QString(), this));
  // The texts start out empty; this first run fills them from the constructor's call and hides the
  // ask block when no question is pending.
  refresh();
}

void CallLiveCard::setCall(const PhoneCall& call) {
  if (call == call_) return;
  call_ = call;
  refresh();
}

void CallLiveCard::refresh() {
  line_->setText(liveLine(call_.phase()));
  ask_->setVisible(call_.pendingQuestion.has_value());
  question_->setText(call_.pendingQuestion.value_or(QString()));
  // Trimmed as in send(), so a field holding only spaces leaves the pill with an empty handler.
  const bool ready = !sending_ && !field_->text().trimmed().isEmpty();
  tell_->setText(sending_ ? QStringLiteral("Sending…") : QStringLiteral("Tell them"));
  tell_->setAccessibleName(tell_->text());
  tell_->setOnPressed(ready ? std::function<void()>([this] { send(); }) : std::function<void()>());
}

void CallLiveCard::send() {
  const QString text = field_->text().trimmed();
  if (text.isEmpty() || sending_) return;
  // Set before the request starts, so a second press or submit returns at the check above until
  // one of the two callbacks clears it.
  sending_ = true;
  refresh();
  std::shared_ptr<CallNotifier> call = container_.read(callProvider(call_.id).notifier());
  runFor(
      this, call->answer(text),
      [this] {
        // The field is emptied only once the answer was taken; after a failure its text stays for
        // another try.
        field_->setText(QString());
        sending_ = false;
        refresh();
      },
      [this](std::exception_ptr error) {
        VembaToast::error(this, answerCallError(error));
        sending_ = false;
        refresh();
      });
}

}  // namespace vemba
#include "moc_call_live_card.cpp"
