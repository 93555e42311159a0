/*
 * Takes still photos through a camera object from the media module, which is loaded at the first
 * question about a camera. hasCamera() and takePhoto() both go through capture(), which tries the
 * module once and keeps the outcome. takePhoto() turns the camera's callback into an awaited
 * result.
 */
#include "plugins/qt_camera_plugin.h"

#include <QApplication>
#include <QDateTime>
#include <QPluginLoader>

#include <stdexcept>

#include "core/async/completer.h"
#include "core/utils/debug_log.h"
#include "plugins/camera_capture.h"

namespace vemba {

QtCameraPlugin::QtCameraPlugin(QString module) : module_(std::move(module)) {}

QtCameraPlugin::~QtCameraPlugin() = default;

CameraCapture* QtCameraPlugin::capture() {
  if (tried_) return capture_.get();
  // Set before loading, so a failure is remembered too: later calls return null without trying the
  // module again.
  tried_ = true;
  QPluginLoader loader(module_);
  auto* factory = qobject_cast<CameraCaptureFactory*>(loader.instance());
  if (!factory) {
    debugLog(QStringLiteral("camera: the media module did not load: ") + loader.errorString());
    return nullptr;
  }
  capture_ = factory->createCamera();
  return capture_.get();
}

bool QtCameraPlugin::hasCamera() {
  CameraCapture* camera = capture();
  return camera && camera->hasCamera();
}

QCoro::Task<std::optional<PickedImage>> QtCameraPlugin::takePhoto() {
  CameraCapture* camera = capture();
  if (!camera) throw std::runtime_error("no camera module");
  // Joins the callback's two arguments, since the completer carries a single value.
  struct Still {
    QByteArray jpeg;
    QString error;
  };
  Completer<Still> taken;
  camera->capture(QApplication::activeWindow(),
                  [taken](QByteArray jpeg, QString error) mutable { taken.complete(Still{std::move(jpeg), std::move(error)}); });
  Future<Still> still = taken.future();
  const Still shot = co_await still;
  if (!shot.error.isEmpty()) throw std::runtime_error(shot.error.toStdString());
  // No picture and no error means that no photo was taken, which is an empty result and not a
  // failure.
  if (shot.jpeg.isEmpty()) co_return std::nullopt;
  // Local time to the second: a photo taken at 14:07:09 gets a name ending in -140709.jpg, and two
  // within one second share a name.
  const QString name = QStringLiteral("photo-%1.jpg").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
  co_return std::optional<PickedImage>(PickedImage{name, shot.jpeg});
}

}  // namespace vemba
