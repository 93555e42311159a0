#pragma once

#include <optional>

#include <QCoro/QCoroTask>

#include "core/platform/platform_registry.h"
#include "features/media/data/media_picker.h"

namespace vemba {

// The device's camera, which the host gives where it has one (Qt Multimedia, loaded at the first use).
// The still it takes goes through the same checks as a picked file.
class Camera : public PlatformPlugin {
public:
  // Whether a camera is connected; asked when the attach sheet opens, never at start-up.
  virtual bool hasCamera() = 0;
  // Shows the camera's view until the user takes a still (a JPEG) or cancels (none). A camera that may
  // not be used raises PickerAccessDenied(camera); one that fails raises what it failed with.
  virtual QCoro::Task<std::optional<PickedImage>> takePhoto() = 0;
};

}  // namespace vemba
