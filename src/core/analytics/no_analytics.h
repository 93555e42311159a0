#pragma once

#include "core/analytics/analytics.h"

namespace vemba {

// Analytics that does nothing: the stand-in whenever analytics is off or did not start.
class NoAnalytics : public Analytics {
public:
  QCoro::Task<> capture(QString event, std::optional<Json> properties = std::nullopt) override;
  QCoro::Task<> identify(QString userId, std::optional<Json> setOnce = std::nullopt,
                         std::optional<Json> set = std::nullopt) override;
  QCoro::Task<> setPersonProperties(Json properties) override;
  QCoro::Task<> reset() override;
  QCoro::Task<> pushOpened(std::optional<QString> title, std::optional<QString> body, Json data) override;
  QCoro::Task<> forgetPushToken() override;
};

}  // namespace vemba
