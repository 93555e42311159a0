/*
 * Declares the back-end calls for this device's push token and for whether the app is in front.
 * PushController makes these calls and decides when they are due.
 */
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/network/api_client.h"
#include "core/network/api_providers.h"

namespace vemba {

// Device registration and presence on the back-end.
class NotificationsApi {
public:
  explicit NotificationsApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  // Locale, platform and token are all QString, so a swapped order compiles without complaint.
  QCoro::Task<> registerDevice(QString locale, QString platform, QString token) const;
  QCoro::Task<> unregisterDevice(QString token) const;
  QCoro::Task<> reportPresence(bool foreground, QString platform, std::optional<QString> source = std::nullopt,
                               std::optional<QString> pushKind = std::nullopt) const;

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<NotificationsApi>> notificationsApiProvider;

}  // namespace vemba
