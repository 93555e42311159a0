/*
 * Declares the maker of a camera capture that the caller owns.
 */
#pragma once

#include <memory>

#include "plugins/camera_capture.h"

namespace vemba {

std::unique_ptr<CameraCapture> makeQtCameraCapture();

}  // namespace vemba
