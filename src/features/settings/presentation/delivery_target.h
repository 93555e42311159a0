#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/settings/domain/delivery_rules.h"

namespace vemba {

// Choosing where deliveries go: the actions of the delivering-to bar and the "Deliver to" sheet.
class DeliveryPicker {
public:
  virtual ~DeliveryPicker() = default;
  // Shares the location and, once the service names the area, delivers to the current location: the
  // text of what went wrong, or nothing.
  virtual QCoro::Task<std::optional<QString>> useCurrentLocation() = 0;
  virtual QCoro::Task<> usePlace(QString placeId) = 0;
  // Opens the "Deliver to" sheet over `context`.
  virtual void show(QWidget* context) = 0;
};

inline const QString kAreaNotNamedText = QStringLiteral("Got your location, but couldn't name the area yet.");

// The choice of the signed-in user; automatic again for another user.
extern const StateProvider<DeliveryChoice> deliveryChoiceProvider;
// The picker over this container's entries.
extern const Provider<std::shared_ptr<DeliveryPicker>> deliveryPickerProvider;
// Where deliveries go now. While the places load for the first time, or the share at opening has not
// ended without a fresh fix, the target kept from before shows (when there is one); an automatic target
// is kept for the next start.
extern const Provider<std::optional<DeliveryTarget>> deliveryTargetProvider;

// Opens the "Deliver to" sheet; ends when it closes.
QCoro::Task<> showDeliveryPicker(QWidget* context);

}  // namespace vemba
