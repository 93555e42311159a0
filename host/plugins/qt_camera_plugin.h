#pragma once

#include <QString>

#include <memory>

#include "features/media/data/camera.h"

namespace vemba {

class CameraCapture;

// The camera through Qt Multimedia, in the media module (host/media) that the microphone uses too: the
// module loads the first time the attach sheet looks for a camera. Without the module there is no camera.
class QtCameraPlugin : public Camera {
public:
  // `module`: the media module's file (tests give another).
  explicit QtCameraPlugin(QString module);
  ~QtCameraPlugin() override;

  bool hasCamera() override;
  QCoro::Task<std::optional<PickedImage>> takePhoto() override;

private:
  // The module's camera, loaded on the first call; null when the module cannot be loaded.
  CameraCapture* capture();

  QString module_;
  bool tried_ = false;
  std::unique_ptr<CameraCapture> capture_;
};

}  // namespace vemba
