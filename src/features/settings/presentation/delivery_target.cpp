#include "features/settings/presentation/delivery_target.h"

namespace vemba {

const Provider<std::optional<DeliveryTarget>> deliveryTargetProvider = Provider<std::optional<DeliveryTarget>>(
    "deliveryTargetProvider", [](Ref&) { return std::optional<DeliveryTarget>(); });

const Provider<std::shared_ptr<DeliveryPicker>> deliveryPickerProvider = Provider<std::shared_ptr<DeliveryPicker>>(
    "deliveryPickerProvider", [](Ref&) { return std::make_shared<DeliveryPicker>(); });

const Provider<std::optional<QString>> defaultPlaceIdProvider =
    Provider<std::optional<QString>>("defaultPlaceIdProvider", [](Ref&) { return std::optional<QString>(); });

}  // namespace vemba
