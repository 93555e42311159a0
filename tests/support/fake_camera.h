#pragma once

#include <exception>

#include "features/media/data/camera.h"

namespace vemba {

// A camera the test plugs in or leaves out; it hands back the still the test gave (none: cancelled) or
// fails with the test's failure, and counts how often it was looked for.
class FakeCamera : public Camera {
public:
  bool connected = true;
  std::optional<PickedImage> still;
  std::exception_ptr failure;
  int probes = 0;
  int takes = 0;

  bool hasCamera() override {
    ++probes;
    return connected;
  }
  QCoro::Task<std::optional<PickedImage>> takePhoto() override {
    ++takes;
    if (failure) std::rethrow_exception(failure);
    co_return std::optional<PickedImage>(still);
  }
};

}  // namespace vemba
