/*
 * Lets the user choose files in a dialog and reads the chosen paths into memory, or passes a photo
 * request on to the host's camera. Pictures and other files share one remembered folder, so a pick
 * of either kind decides where the next dialog opens. The dialog is a widget that blocks until it
 * closes, so picks must run on the UI thread.
 */
#include "features/media/data/media_picker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "features/media/data/camera.h"
#include "features/media/domain/media_rules.h"

namespace vemba {

QList<PickedImage> readPicked(const QStringList& paths, int max) {
  QList<PickedImage> out;
  for (const QString& path : paths) {
    if (out.size() >= max) break;
    QFile file(path);
    // A file that can't be opened is skipped and takes no place in the limit, so a later path can
    // fill it.
    if (!file.open(QIODevice::ReadOnly)) continue;
    out.append({QFileInfo(path).fileName(), file.read(MediaRules::kMaxFileBytes + 1)});
  }
  return out;
}

namespace {

// The folder of the last pick, for this run of the app.
QString& lastFolder() {
  static QString folder;
  return folder;
}

}  // namespace

QString startFolder(const QString& preferred) {
  // A remembered folder that has since been removed fails the test, and the next one is tried.
  for (const QString& folder : {lastFolder(), preferred})
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  return QDir::homePath();
}

namespace {

QStringList chooseFiles(const QString& title, const QString& preferred, const QString& filter) {
  const QStringList paths =
      QFileDialog::getOpenFileNames(QApplication::activeWindow(), title, startFolder(preferred), filter);
  // A cancelled dialog gives no paths and leaves the remembered folder as it was.
  if (!paths.isEmpty()) lastFolder() = QFileInfo(paths.first()).absolutePath();
  return paths;
}

}  // namespace

bool DeviceMediaPicker::hasCamera() { return camera_ && camera_->hasCamera(); }

QCoro::Task<std::optional<PickedImage>> DeviceMediaPicker::takePhoto() {
  if (!camera_) co_return std::nullopt;
  std::shared_ptr<Camera> camera = camera_;
  co_return co_await camera->takePhoto();
}

QCoro::Task<QList<PickedImage>> DeviceMediaPicker::pickImages(int max) {
  if (max < 1) co_return QList<PickedImage>();
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  const QStringList paths =
      chooseFiles(QStringLiteral("Add from gallery"), pictures, QStringLiteral("Pictures (*.jpg *.jpeg *.png *.webp)"));
  co_return readPicked(paths, max);
}

QCoro::Task<QList<PickedImage>> DeviceMediaPicker::pickFiles(int max) {
  if (max < 1) co_return QList<PickedImage>();
  const QStringList paths = chooseFiles(QStringLiteral("Add a file"), QDir::homePath(), QString());
  // With a max of 3 and five readable files chosen, four come back; pickImages would return three.
  co_return readPicked(paths, max + 1);
}

}  // namespace vemba
