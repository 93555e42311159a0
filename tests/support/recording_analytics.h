#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/analytics/analytics.h"

namespace vemba {

// Analytics that records every call in order, for tests of code that reports through it.
class RecordingAnalytics : public Analytics {
public:
  struct Call {
    QString op;    // "capture", "identify", "set", "reset", "pushOpened", "forgetPushToken"
    QString name;  // the event name or user id
    std::optional<Json> properties;
    std::optional<Json> setOnce;
  };

  QCoro::Task<> capture(QString event, std::optional<Json> properties = std::nullopt) override {
    calls.push_back({QStringLiteral("capture"), event, std::move(properties), std::nullopt});
    co_return;
  }
  QCoro::Task<> identify(QString userId, std::optional<Json> setOnce = std::nullopt,
                         std::optional<Json> set = std::nullopt) override {
    calls.push_back({QStringLiteral("identify"), userId, std::move(set), std::move(setOnce)});
    co_return;
  }
  QCoro::Task<> setPersonProperties(Json properties) override {
    calls.push_back({QStringLiteral("set"), QString(), std::move(properties), std::nullopt});
    co_return;
  }
  QCoro::Task<> reset() override {
    calls.push_back({QStringLiteral("reset"), QString(), std::nullopt, std::nullopt});
    co_return;
  }
  QCoro::Task<> pushOpened(std::optional<QString>, std::optional<QString>, Json data) override {
    calls.push_back({QStringLiteral("pushOpened"), QString(), std::move(data), std::nullopt});
    co_return;
  }
  QCoro::Task<> forgetPushToken() override {
    calls.push_back({QStringLiteral("forgetPushToken"), QString(), std::nullopt, std::nullopt});
    co_return;
  }

  // "identify u1", "capture signed_in", "reset", ... in call order.
  QStringList summary() const {
    QStringList out;
    for (const Call& c : calls) out << (c.name.isEmpty() ? c.op : c.op + u' ' + c.name);
    return out;
  }

  std::vector<Call> calls;
};

}  // namespace vemba
