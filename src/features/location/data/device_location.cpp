/*
 * Binds the abstract device location to its desktop implementation, so that users of the provider
 * depend on the interface alone.
 */
#include "features/location/data/device_location.h"

#include "features/location/data/platform_device_location.h"

namespace vemba {

const Provider<std::shared_ptr<DeviceLocation>> deviceLocationProvider = Provider<std::shared_ptr<DeviceLocation>>(
    "deviceLocationProvider", [](Ref&) -> std::shared_ptr<DeviceLocation> {
      return std::make_shared<PlatformDeviceLocation>();
    });

}  // namespace vemba
