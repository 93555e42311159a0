#pragma once

#include <QString>

#include <exception>
#include <memory>
#include <optional>

#include "core/async/completer.h"
#include "features/location/data/device_location.h"

namespace vemba {

// A device location the test scripts: the access state, what the user answers when asked, the fix (held
// until the test lets it go, when `hold` is set) or a failure, and the street name. Counts what was asked.
class FakeDeviceLocation : public DeviceLocation {
public:
  LocationAccess access_ = LocationAccess::off;
  // What an undecided user answers the desktop's prompt; undecided again when they close it.
  LocationAccess answer = LocationAccess::granted;
  GeoPoint point{12.9716, 77.6412, 18};
  std::exception_ptr failure;
  std::optional<QString> street;
  // While set, fixes wait for it to complete.
  std::optional<Completer<void>> hold;

  int accessReads = 0;
  int prompts = 0;
  int fixes = 0;

  QCoro::Task<LocationAccess> access() override {
    ++accessReads;
    co_return LocationAccess(access_);
  }

  QCoro::Task<GeoPoint> current() override {
    if (access_ == LocationAccess::off) throw LocationDenied(LocationAccess::off);
    if (access_ == LocationAccess::undecided) {
      ++prompts;
      access_ = answer;
    }
    if (access_ != LocationAccess::granted) throw LocationDenied(LocationAccess::denied);
    if (hold) {
      Future<void> released = hold->future();
      co_await released;
    }
    if (failure) std::rethrow_exception(failure);
    ++fixes;
    co_return GeoPoint(point);
  }

  QCoro::Task<std::optional<QString>> streetAddress(GeoPoint) override { co_return std::optional<QString>(street); }
};

}  // namespace vemba
