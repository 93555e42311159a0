/*
 * Plugs connected apps into For You through two provider overrides. One supplies AppsConnectFlow,
 * which forwards each step to the apps or accounts notifier and translates outcomes into For You's
 * own enums. The other derives the connected slugs from the watched apps list, so it follows that
 * list's changes, while AppsConnectFlow looks the list up at each call.
 */
#include "features/apps/presentation/foryou_connect.h"

#include <QPointer>
#include <QWidget>

#include "features/apps/presentation/apps_notifier.h"
#include "features/apps/presentation/connect_feedback.h"
#include "features/foryou/presentation/actions/foryou_connect_flow.h"
#include "features/foryou/presentation/foryou_notifier.h"

namespace vemba {
namespace {

ForYouConnectResult forYouResult(ConnectResult result) {
  switch (result) {
    case ConnectResult::connected: return ForYouConnectResult::connected;
    case ConnectResult::alreadyConnected: return ForYouConnectResult::alreadyConnected;
    case ConnectResult::notConnected: return ForYouConnectResult::notConnected;
    case ConnectResult::openedOutside: return ForYouConnectResult::openedOutside;
    case ConnectResult::failed: break;
  }
  // The failed case breaks out to share this return with values outside the enum. Leaving out a
  // default lets compilers warn when a new enumerator is not mapped.
  return ForYouConnectResult::failed;
}

ForYouAddOutcome forYouOutcome(AddAccountOutcome outcome) {
  switch (outcome) {
    case AddAccountOutcome::added: return ForYouAddOutcome::added;
    case AddAccountOutcome::alreadyConnected: return ForYouAddOutcome::alreadyConnected;
    case AddAccountOutcome::notAdded: return ForYouAddOutcome::notAdded;
    case AddAccountOutcome::openedOutside: return ForYouAddOutcome::openedOutside;
    case AddAccountOutcome::failed: break;
  }
  return ForYouAddOutcome::failed;
}

class AppsConnectFlow : public ForYouConnectFlow {
public:
  // Keeps a reference, so the container must outlive the flow. Notifiers are read anew in each
  // call instead of being stored here.
  explicit AppsConnectFlow(Container& container) : container_(container) {}

  QCoro::Task<ForYouConnectResult> openConsent(QWidget*, QString url, QString slug) override {
    auto apps = container_.read(appsProvider.notifier());
    const ConnectResult result = co_await apps->openConsent(url, slug, AppEntry::forYou);
    co_return forYouResult(result);
  }

  QCoro::Task<ForYouAddOutcome> addAnother(QWidget*, QString slug) override {
    auto accounts = container_.read(accountsProvider.notifier());
    // The result is a pair; For You uses only its second half, the outcome.
    const auto added = co_await accounts->addAnother(slug, AppEntry::forYou);
    co_return forYouOutcome(added.second);
  }

  QCoro::Task<> useFallback(QString accountId, QString slug, QString useAccountId) override {
    auto accounts = container_.read(accountsProvider.notifier());
    co_await accounts->useFallback(accountId, slug, useAccountId);
  }

  QCoro::Task<> offerBankAlerts(QWidget* context) override {
    // The vemba:: qualifier is needed because this member hides the free function of the same
    // name. A null context ends the step without an offer.
    if (context) co_await vemba::offerBankAlerts(context, container_);
  }

  std::optional<QString> connectedAppName(const QString& slug) const override {
    const AsyncValue<QList<ConnectedApp>> apps = container_.read(appsProvider);
    if (!apps.hasValue()) return std::nullopt;
    for (const ConnectedApp& app : *apps.value())
      if (app.slug == slug && app.connected) return app.name;
    return std::nullopt;
  }

private:
  Container& container_;
};

}  // namespace

Override appsForYouConnectOverride() {
  return forYouConnectFlowProvider.overrideWith(
      [](Ref& ref) -> std::shared_ptr<ForYouConnectFlow> { return std::make_shared<AppsConnectFlow>(ref.container()); });
}

Override appsForYouConnectedOverride() {
  return forYouConnectedAppsProvider.overrideWith([](Ref& ref) -> std::optional<QStringList> {
    const AsyncValue<QList<ConnectedApp>> apps = ref.watch(appsProvider);
    // No value means the connections are unknown, which differs from an empty list, where no app
    // is connected.
    if (!apps.hasValue()) return std::nullopt;
    QStringList slugs;
    for (const ConnectedApp& app : *apps.value())
      if (app.connected) slugs.append(app.slug);
    return slugs;
  });
}

}  // namespace vemba
