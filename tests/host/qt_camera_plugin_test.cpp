#include <gtest/gtest.h>

#include <QDir>

#include <stdexcept>

#include "plugins/qt_audio_recorder_plugin.h"
#include "plugins/qt_camera_plugin.h"
#include "support/run_task.h"

namespace vemba {
namespace {

// No machine that runs the tests has a camera: the real module must say so rather than offer one.
TEST(QtCameraPlugin, TheRealModuleFindsNoCameraWhereNoneIsConnected) {
  if (!QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System).isEmpty())
    GTEST_SKIP() << "this machine has a video device";
  QtCameraPlugin camera(QtAudioRecorderPlugin::moduleFile());
  EXPECT_FALSE(camera.hasCamera());
  EXPECT_THROW(runTask(camera.takePhoto()), std::runtime_error);
}

TEST(QtCameraPlugin, WithoutTheModuleThereIsNoCamera) {
  for (const QString& module : {QStringLiteral("/nonexistent/libvemba_media.so"), QStringLiteral(VEMBA_NOT_A_MODULE)}) {
    QtCameraPlugin camera(module);
    EXPECT_FALSE(camera.hasCamera()) << module.toStdString();
    EXPECT_THROW(runTask(camera.takePhoto()), std::runtime_error) << module.toStdString();
  }
}

}  // namespace
}  // namespace vemba
