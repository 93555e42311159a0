#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/broadcast.h"
#include "core/container/container.h"
#include "core/platform/app_lifecycle.h"
#include "features/auth/domain/account_push.h"
#include "features/push/messaging_gateway.h"
#include "features/push/notifications_api.h"

namespace vemba {

// How a push finds its place in the app; start-up plugs in the app's links and router. Each member
// may be empty (no links known, no router yet).
struct PushRoutes {
  std::function<std::optional<QString>(const QUrl&)> knownLocation;  // a recognised app link's location
  std::function<QString(const QString&)> thread;                     // a conversation's location
  std::function<QString(Container&)> currentLocation;                // throws when the router is not ready
  std::function<void(Container&, const QString&)> go;
};
extern const Provider<PushRoutes> pushRoutesProvider;

// The in-app location a push's data points to: "route", else "link" or "deeplink" as an app link or
// an in-app path, else the thread of a well-formed "conversationId"; none otherwise.
std::optional<QString> pushLocation(const Json& data, const PushRoutes& routes);

struct PushState {
  PushPermission permission = PushPermission::unsupported;
  bool registered = false;
  bool operator==(const PushState&) const = default;
};

// Push permission and registration, and the user's presence (whether the app is in front), for the
// signed-in user. Rebuilt when the user or the gateway changes. Nothing here throws or shows.
class PushController : public Notifier<PushState>, public AccountPush {
public:
  // The platform text of this build.
  static inline const QString kPlatform = QStringLiteral("unknown");

  PushState build() override;

  QCoro::Task<PushPermission> ask();
  QCoro::Task<> afterMessageSent();
  QCoro::Task<> registerNow();
  // Unregisters this device for the signed-in user (sign-out's push step).
  virtual QCoro::Task<> signOut();
  QCoro::Task<> askPermission() override;
  QCoro::Task<> unregisterDevice() override { return signOut(); }
  void open(const PushMessage& message);
  // Whether the user already looks at what the push is about.
  bool isOnScreen(const PushMessage& message);

private:
  QCoro::Task<> start();
  void onForeground(const PushMessage& message);
  void accessNews(const PushMessage& message);
  QCoro::Task<> registerToken(std::optional<QString> token);
  void reportPresence(bool foreground);
  QCoro::Task<> sendPresence(std::shared_ptr<NotificationsApi> api, bool foreground, quint64 generation);
  bool asked();

  std::optional<QString> uid_;
  std::optional<QString> previousUid_;
  std::optional<QString> registeredToken_;
  std::optional<QString> inFlightToken_;
  std::optional<bool> lastPresence_;
  bool signingOut_ = false;
  quint64 generation_ = 0;
  std::shared_ptr<MessagingGateway> gateway_;
};

extern const NotifierProvider<PushController> pushControllerProvider;

// Gives the account's steps this controller (start-up and the signed-in test services install it).
inline Override accountPushOverride() {
  return accountPushProvider.overrideWith(
      [](Ref& ref) { return std::shared_ptr<AccountPush>(ref.read(pushControllerProvider.notifier())); });
}

}  // namespace vemba
