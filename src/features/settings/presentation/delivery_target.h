#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/widgets/vault_components.h"

namespace vemba {

// Where deliveries go: the place shown and whether it follows the live location.
struct DeliveryTarget {
  bool live = false;
  std::optional<PlaceLabel> place;
  bool operator==(const DeliveryTarget&) const = default;
};

// Choosing the delivery target. The places feature gives the real picker; until it lands this one
// changes nothing and has no sheet to show.
class DeliveryPicker {
public:
  virtual ~DeliveryPicker() = default;
  // Fixes the location once; the text of what went wrong, or nothing.
  virtual QCoro::Task<std::optional<QString>> useCurrentLocation() { co_return std::nullopt; }
  virtual QCoro::Task<> usePlace(QString) { co_return; }
  // Opens the "Deliver to" sheet.
  virtual void show(QWidget*) {}
};

inline const auto deliveryTargetProvider =
    Provider<std::optional<DeliveryTarget>>("deliveryTargetProvider", [](Ref&) { return std::optional<DeliveryTarget>(); });
inline const auto deliveryPickerProvider = Provider<std::shared_ptr<DeliveryPicker>>(
    "deliveryPickerProvider", [](Ref&) { return std::make_shared<DeliveryPicker>(); });
// The id of the default saved place, or none.
inline const auto defaultPlaceIdProvider =
    Provider<std::optional<QString>>("defaultPlaceIdProvider", [](Ref&) { return std::optional<QString>(); });

}  // namespace vemba
