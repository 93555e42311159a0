/*
 * Tells the user how a connect attempt ended and, for Gmail, offers to read bank alerts.
 * connectAndTell runs the attempt through the apps notifier, then hands the result to
 * showConnectResult and, after a new Gmail connection, to offerBankAlerts. Both coroutines keep
 * their widget in a QPointer and test it after suspending, because the page can close in the
 * meantime.
 */
#include "features/apps/presentation/connect_feedback.h"

#include <QPointer>
#include <QWidget>

#include "core/container/container.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/vemba_toast.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/apps/presentation/inbox_controls_notifier.h"

namespace vemba {

namespace {

ToastKind toastKindOf(ConnectFeedback::Kind kind) {
  switch (kind) {
    case ConnectFeedback::Kind::success: return ToastKind::success;
    case ConnectFeedback::Kind::info: return ToastKind::info;
    case ConnectFeedback::Kind::error: return ToastKind::error;
  }
  // Reached only by a value outside the enumerators; the switch has no default.
  return ToastKind::info;
}

}  // namespace

void showConnectResult(const QWidget* context, const QString& appName, ConnectResult result) {
  if (const std::optional<ConnectFeedback> feedback = connectFeedback(appName, result))
    VembaToast::show(context, feedback->text, toastKindOf(feedback->kind));
}

QCoro::Task<> offerBankAlerts(QWidget* contextRef, Container& containerRef) {
  QPointer<QWidget> context(contextRef);
  Container* container = &containerRef;
  std::shared_ptr<InboxControlsNotifier> notifier = container->read(inboxControlsProvider.notifier());
  std::optional<InboxControls> controls;
  try {
    controls = co_await container->future(inboxControlsProvider);
  } catch (...) {
    co_return;
  }
  if (!controls || controls->money || !context) co_return;
  const bool yes = co_await confirm(context, QStringLiteral("Yes, read them"),
                                    QStringLiteral("Also read bank alerts and statements so Vemba can track all your spends?"),
                                    QStringLiteral("You can turn this off any time in Settings → Apps → Gmail."));
  if (!yes || !context) co_return;
  try {
    co_await notifier->set(InboxClass::money, true);
  } catch (...) {
    // The user has just agreed to this change, so a failed write is shown, whereas the failed read
    // above ends quietly.
    if (context) showError(context, std::current_exception());
  }
}

QCoro::Task<ConnectResult> connectAndTell(QWidget* contextRef, Container& container, QString slug, QString appName,
                                          AppEntry entry) {
  QPointer<QWidget> context(contextRef);
  Container* held = &container;
  std::shared_ptr<AppsNotifier> apps = held->read(appsProvider.notifier());
  const ConnectResult result = co_await apps->connectInApp(slug, entry);
  if (context) showConnectResult(context, appName, result);
  // Only a connected result leads to the offer; alreadyConnected does not.
  if (context && slug == u"gmail" && result == ConnectResult::connected) co_await offerBankAlerts(context, *held);
  co_return result;
}

}  // namespace vemba
