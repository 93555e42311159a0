#pragma once

#include <QString>

#include <stdexcept>

namespace vemba {

// Whether the app may locate the device.
enum class LocationAccess {
  // The desktop's location service is missing or switched off.
  off,
  // Not asked yet, or the platform cannot tell.
  undecided,
  // Refused for good.
  denied,
  granted,
};

QString toString(LocationAccess access);

// A fix that the access state made impossible: `off` or `denied`.
class LocationDenied : public std::runtime_error {
public:
  explicit LocationDenied(LocationAccess access);
  LocationAccess access() const { return access_; }

private:
  LocationAccess access_;
};

}  // namespace vemba
