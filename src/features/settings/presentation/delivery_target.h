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

extern const Provider<std::optional<DeliveryTarget>> deliveryTargetProvider;
extern const Provider<std::shared_ptr<DeliveryPicker>> deliveryPickerProvider;
// The id of the default saved place, or none.
extern const Provider<std::optional<QString>> defaultPlaceIdProvider;

}  // namespace vemba
