/*
 * Shows the two delete pills and runs each deletion as a coroutine: confirm, act, report. Both go
 * through run() and differ only in the step they hand it, which carries the action, its wording
 * and whether to leave the page. One busy flag covers both, so a running deletion holds back the
 * other. refresh() turns that flag and the current call into visibility and handlers, so it has to
 * follow every change to either.
 */
#include "features/calls/pages/call_delete_buttons.h"

#include <QPointer>

#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/design/app_palette.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/go_back.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/vemba_toast.h"
#include "features/calls/domain/call_errors.h"
#include "features/calls/presentation/calls_notifier.h"

namespace vemba {

namespace {

// "Delete call": the danger colour for the label, the icon and a thin border, on no fill.
class DangerTextPill : public PillButton {
public:
  using PillButton::PillButton;
  Colors colors() const override {
    const AppPalette& p = AppPalette::of(this);
    QColor content = p.danger;
    if (!isEnabled()) content.setAlphaF(0.5);
    QColor border = content;
    // Scales the alpha already set, so the border dims with the label: with an opaque danger
    // colour it is 0.6 when enabled and 0.5 * 0.6 = 0.3 when disabled.
    border.setAlphaF(content.alphaF() * 0.6);
    return {Qt::transparent, border, content};
  }
};

PillOptions deleteOptions() {
  PillOptions o;
  o.icon = QStringLiteral("delete_outline");
  o.expand = false;
  o.height = 40;
  o.fontSize = 14;
  o.padding = QMargins(16, 0, 18, 0);
  return o;
}

// The shared pointer is taken by value, so the coroutine itself keeps the notifier alive until the
// deletion ends, even if the widget has gone by then.
QCoro::Task<> deleteRecordingOf(std::shared_ptr<CallNotifier> call) { co_await call->deleteRecording(); }
QCoro::Task<> deleteCallOf(std::shared_ptr<CallNotifier> call) { co_await call->delete_(); }

}  // namespace

CallDeleteButtons::CallDeleteButtons(Container& container, const PhoneCall& call, QWidget* parent)
    : QWidget(parent), container_(container), call_(call) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new FlowLayout(this, 10, 10);
  row->setContentsMargins(0, 0, 0, 0);
  auto* recording = new OutlinePill(QStringLiteral("Delete recording"), {}, deleteOptions(), this);
  recording->setObjectName(QStringLiteral("call-delete-recording"));
  recording_ = recording;
  row->addWidget(recording);
  auto* whole = new DangerTextPill(QStringLiteral("Delete call"), {}, deleteOptions(), this);
  whole->setObjectName(QStringLiteral("call-delete"));
  call_button_ = whole;
  row->addWidget(whole);
  refresh();
}

void CallDeleteButtons::setCall(const PhoneCall& call) {
  call_ = call;
  refresh();
}

void CallDeleteButtons::refresh() {
  // The members are declared as plain buttons; these casts hold only while the constructor fills
  // both with PillButton types.
  auto* recording = static_cast<PillButton*>(recording_);
  auto* whole = static_cast<PillButton*>(call_button_);
  recording->setVisible(call_.hasRecording);
  recording->setOnPressed(busy_ ? std::function<void()>() : [this] { deleteRecording(); });
  whole->setOnPressed(busy_ ? std::function<void()>() : [this] { deleteCall(); });
}

void CallDeleteButtons::deleteRecording() {
  // Tested here as well as in refresh(), since this method is public and can be called without the
  // button.
  if (busy_ || !call_.hasRecording) return;
  fireAndLog(run({deleteRecordingOf, QStringLiteral("Recording deleted"), QStringLiteral("Delete the recording?"),
                  QStringLiteral("The summary and transcript stay."), false}),
             QStringLiteral("delete recording"));
}

void CallDeleteButtons::deleteCall() {
  if (busy_) return;
  fireAndLog(run({deleteCallOf, QStringLiteral("Call deleted"), QStringLiteral("Delete this call?"),
                  QStringLiteral("It leaves All Calls. Its chat stays."), true}),
             QStringLiteral("delete call"));
}

QCoro::Task<> CallDeleteButtons::run(Step step) {
  // Becomes null when the widget is destroyed, which can happen while the coroutine is suspended.
  QPointer<CallDeleteButtons> alive(this);
  const bool sure = co_await confirm(this, QStringLiteral("Delete"), step.title, step.message, true);
  // The flag is set only after the confirmation, so another deletion may have started while the
  // dialog was open; the pointer must be tested before the flag is read through it.
  if (!sure || !alive || alive->busy_) co_return;
  busy_ = true;
  refresh();
  std::shared_ptr<CallNotifier> call = container_.read(callProvider(call_.id).notifier());
  std::exception_ptr failure;
  try {
    QCoro::Task<> action = step.action(call);
    co_await std::move(action);
  } catch (...) {
    // Kept for later instead of being reported here, so that success and failure share the same
    // clean-up below.
    failure = std::current_exception();
  }
  // No member may be touched after the wait until this test has passed.
  if (!alive) co_return;
  busy_ = false;
  refresh();
  if (failure) {
    VembaToast::error(this, deleteCallError(failure));
    co_return;
  }
  VembaToast::show(this, step.done, ToastKind::info);
  // Comes last, because leaving may take the page and this widget with it.
  if (step.leave) goBack(this, QStringLiteral("/calls"));
}

}  // namespace vemba
#include "moc_call_delete_buttons.cpp"
