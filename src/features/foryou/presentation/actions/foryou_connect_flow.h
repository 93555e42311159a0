#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "core/platform/url_opener_provider.h"

class QWidget;

namespace vemba {

enum class ForYouConnectResult { connected, alreadyConnected, notConnected, openedOutside, failed };
enum class ForYouAddOutcome { added, alreadyConnected, notAdded, openedOutside, failed };

// What a card's connect steps need of connected apps: the consent page, one more account, a stand-in
// account, and the app's name. Connected apps builds on For You, so it gives its own flow through
// this entry; the one here opens consent pages in the browser and reports that the user finishes
// there.
class ForYouConnectFlow {
public:
  virtual ~ForYouConnectFlow() = default;
  // Raises on failure.
  virtual QCoro::Task<ForYouConnectResult> openConsent(QWidget* context, QString url, QString slug) = 0;
  // Raises on failure (an ApiException "too_many_accounts" at the account limit).
  virtual QCoro::Task<ForYouAddOutcome> addAnother(QWidget* context, QString slug) = 0;
  // Raises on failure.
  virtual QCoro::Task<> useFallback(QString accountId, QString slug, QString useAccountId) = 0;
  // After Gmail connected: the offer to read bank alerts too. Never raises.
  virtual QCoro::Task<> offerBankAlerts(QWidget* context) = 0;
  // The name of the user's connected app with that slug, none when there is none.
  virtual std::optional<QString> connectedAppName(const QString& slug) const = 0;
};

class BrowserConnectFlow : public ForYouConnectFlow {
public:
  BrowserConnectFlow(std::shared_ptr<ApiClient> api, UrlOpener opener) : api_(std::move(api)), opener_(std::move(opener)) {}
  QCoro::Task<ForYouConnectResult> openConsent(QWidget* context, QString url, QString slug) override;
  QCoro::Task<ForYouAddOutcome> addAnother(QWidget* context, QString slug) override;
  QCoro::Task<> useFallback(QString accountId, QString slug, QString useAccountId) override;
  QCoro::Task<> offerBankAlerts(QWidget*) override { co_return; }
  std::optional<QString> connectedAppName(const QString&) const override { return std::nullopt; }

private:
  std::shared_ptr<ApiClient> api_;
  UrlOpener opener_;
};

extern const Provider<std::shared_ptr<ForYouConnectFlow>> forYouConnectFlowProvider;

// The toast for a consent page's result; nothing for notConnected.
void showForYouConnectResult(const QWidget* context, const QString& appName, ForYouConnectResult result);

}  // namespace vemba
