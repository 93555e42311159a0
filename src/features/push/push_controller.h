#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/broadcast.h"
#include "core/container/container.h"
#include "core/platform/app_lifecycle.h"
#include "features/push/messaging_gateway.h"
#include "features/push/notifications_api.h"

namespace vemba {

struct PushState {
  PushPermission permission = PushPermission::unsupported;
  bool registered = false;
  bool operator==(const PushState&) const = default;
};

// Push permission and registration, and the user's presence (whether the app is in front), for the
// signed-in user. Rebuilt when the user or the gateway changes. Nothing here throws or shows.
class PushController : public Notifier<PushState> {
public:
  // The platform text of this build.
  static inline const QString kPlatform = QStringLiteral("unknown");

  PushState build() override;

  QCoro::Task<PushPermission> ask();
  QCoro::Task<> afterMessageSent();
  QCoro::Task<> registerNow();
  // Unregisters this device for the signed-in user (sign-out's push step).
  QCoro::Task<> signOut();
  void open(const PushMessage& message);

private:
  QCoro::Task<> start();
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

inline const auto pushControllerProvider = NotifierProvider<PushController>("pushControllerProvider");

}  // namespace vemba
