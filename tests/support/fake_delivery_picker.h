#pragma once

#include <QStringList>

#include <memory>
#include <optional>

#include "core/async/completer.h"
#include "features/settings/presentation/delivery_target.h"

namespace vemba {

// A delivery picker that records what it was asked ("fix", "place <id>", "show") and ends a location
// fix when the test completes `fix`, with the error text it is given.
class FakeDeliveryPicker : public DeliveryPicker {
public:
  QCoro::Task<std::optional<QString>> useCurrentLocation() override {
    calls << QStringLiteral("fix");
    auto waiting = fix->future();
    co_return co_await waiting;
  }
  QCoro::Task<> usePlace(QString id) override {
    calls << QStringLiteral("place ") + id;
    co_return;
  }
  void show(QWidget*) override { calls << QStringLiteral("show"); }

  std::shared_ptr<Completer<std::optional<QString>>> fix = std::make_shared<Completer<std::optional<QString>>>();
  QStringList calls;
};

}  // namespace vemba
