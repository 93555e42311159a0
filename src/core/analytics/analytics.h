#pragma once

#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/utils/json.h"

namespace vemba {

// Product analytics. Every operation completes without error: an implementation swallows and logs
// its own failures. Properties are JSON objects.
class Analytics {
public:
  virtual ~Analytics() = default;

  virtual QCoro::Task<> capture(QString event, std::optional<Json> properties = std::nullopt) = 0;
  // Makes userId the distinct id of later events; setOnce never overwrites earlier values.
  virtual QCoro::Task<> identify(QString userId, std::optional<Json> setOnce = std::nullopt,
                                 std::optional<Json> set = std::nullopt) = 0;
  virtual QCoro::Task<> setPersonProperties(Json properties) = 0;
  // Later events are anonymous.
  virtual QCoro::Task<> reset() = 0;
  // The user opened a push notification.
  virtual QCoro::Task<> pushOpened(std::optional<QString> title, std::optional<QString> body, Json data) = 0;
  // Unregisters this device's push token from the analytics service.
  virtual QCoro::Task<> forgetPushToken() = 0;
};

}  // namespace vemba
