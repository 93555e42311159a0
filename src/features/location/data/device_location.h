#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/location/domain/geo_point.h"
#include "features/location/domain/location_access.h"

namespace vemba {

// Where the device is.
class DeviceLocation {
public:
  virtual ~DeviceLocation() = default;
  // Whether the app may locate the device; never asks the user.
  virtual QCoro::Task<LocationAccess> access() = 0;
  // The position now. The desktop may ask the user first. Fails with LocationDenied when the access
  // state stops it, otherwise with the platform's error.
  virtual QCoro::Task<GeoPoint> current() = 0;
  // A one-line street description of `point`, or nothing; never fails.
  virtual QCoro::Task<std::optional<QString>> streetAddress(GeoPoint point) = 0;
};

// The desktop's location service (PlatformDeviceLocation); tests give their own.
extern const Provider<std::shared_ptr<DeviceLocation>> deviceLocationProvider;

}  // namespace vemba
