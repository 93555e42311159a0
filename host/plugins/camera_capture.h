#pragma once

#include <QByteArray>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;

namespace vemba {

// The camera as Qt Multimedia offers it, in Qt types only; it lives in the media module beside the
// microphone (audio_capture.h), loaded at the first use.
class CameraCapture {
public:
  // The still as JPEG bytes; empty bytes and no error: cancelled.
  using Done = std::function<void(QByteArray jpeg, QString error)>;

  virtual ~CameraCapture() = default;
  // Whether a video input is connected.
  virtual bool hasCamera() = 0;
  // Shows the default camera's view in a window over `parent` with a shutter and a cancel button;
  // `done` runs once. Refused while a capture is already open.
  virtual void capture(QWidget* parent, Done done) = 0;
};

// Implemented by the module's root object beside AudioCaptureFactory.
class CameraCaptureFactory {
public:
  virtual ~CameraCaptureFactory() = default;
  virtual std::unique_ptr<CameraCapture> createCamera() = 0;
};

}  // namespace vemba

#define VembaCameraCaptureFactory_iid "app.vemba.CameraCaptureFactory/1"
Q_DECLARE_INTERFACE(vemba::CameraCaptureFactory, VembaCameraCaptureFactory_iid)
