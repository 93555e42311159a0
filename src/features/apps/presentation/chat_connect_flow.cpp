#include "features/apps/presentation/chat_connect_flow.h"

#include <QPointer>
#include <QWidget>

#include "core/async/fire_and_log.h"
#include "core/navigation/router.h"
#include "core/widgets/vemba_toast.h"
#include "features/apps/domain/app_errors.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/apps/presentation/connect_feedback.h"
#include "features/conversations/presentation/widgets/chat_connect.h"
#include "features/conversations/presentation/widgets/connect_card_actions.h"

namespace vemba {

namespace {

QCoro::Task<> openConnectCard(QPointer<QWidget> context, Container* container, MessageCard card, QString url) {
  const std::optional<QString> app = card.toolkit;
  const std::optional<CardAccountRef> requested = card.accounts ? card.accounts->account : std::nullopt;
  const AsyncValue<QList<ConnectedApp>> listed = container->read(appsProvider);
  const std::optional<QString> name =
      connectCardAppName(listed.hasValue() ? std::optional(*listed.value()) : std::nullopt, card);
  auto apps = container->read(appsProvider.notifier());
  ConnectResult result = ConnectResult::failed;
  std::exception_ptr failure;
  try {
    result = co_await apps->openConsent(url, app, AppEntry::chat);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logAppError(AppAction::connect, failure, app);
    if (context) VembaToast::error(context, appErrorMessage(failure, AppAction::connect, name));
    co_return;
  }
  if (requested && app && (result == ConnectResult::connected || result == ConnectResult::notConnected)) {
    // The consent may have connected another account than the one the card asked for.
    auto accounts = container->read(accountsProvider.notifier());
    co_await accounts->refresh();
    const AsyncValue<QList<Account>> loaded = container->read(accountsProvider);
    const QList<Account> list = loaded.hasValue() ? *loaded.value() : QList<Account>();
    result = connectLanded(*app, requested->id, list) ? ConnectResult::connected : ConnectResult::notConnected;
  }
  if (!context) co_return;
  showConnectResult(context, name.value_or(QStringLiteral("The app")), result);
  if (app == QLatin1String("gmail") && result == ConnectResult::connected) co_await offerBankAlerts(context, *container);
}

class AppsChatConnect : public ChatConnect {
public:
  explicit AppsChatConnect(Container& container) : container_(container) {}
  void connect(QWidget* context, const Message& message, const QString& url) override {
    if (!message.card || message.card->opensInApp()) return ChatConnect::connect(context, message, url);
    fireAndLog(openConnectCard(QPointer<QWidget>(context), &container_, *message.card, url), QStringLiteral("connect card"));
  }

private:
  Container& container_;
};

}  // namespace

std::optional<QString> connectCardAppName(const std::optional<QList<ConnectedApp>>& apps, const MessageCard& card) {
  if (apps && card.toolkit)
    for (const ConnectedApp& a : *apps)
      if (a.slug == *card.toolkit && a.connected) return a.name;
  return connectCardAppName(card);
}

Override appsChatConnectOverride() {
  return chatConnectProvider.overrideWith(
      [](Ref& ref) -> std::shared_ptr<ChatConnect> { return std::make_shared<AppsChatConnect>(ref.container()); });
}

}  // namespace vemba
