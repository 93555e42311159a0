#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

namespace vemba {

// One picked file, read into memory.
struct PickedImage {
  QString name;
  QByteArray bytes;
};

enum class PickerSource { camera, gallery };

// The user refused the picker access to the camera or the photos.
class PickerAccessDenied : public std::exception {
public:
  explicit PickerAccessDenied(PickerSource source) : source_(source) {}
  PickerSource source() const { return source_; }
  const char* what() const noexcept override { return "picker access denied"; }

private:
  PickerSource source_;
};

// Where attachments come from: the camera, the photo library and the file chooser.
class MediaPicker {
public:
  virtual ~MediaPicker() = default;
  // Whether this device can take a photo at all (the sheet hides the row otherwise).
  virtual bool hasCamera() = 0;
  // None when cancelled.
  virtual QCoro::Task<std::optional<PickedImage>> takePhoto() = 0;
  // At most `max` pictures.
  virtual QCoro::Task<QList<PickedImage>> pickImages(int max) = 0;
  // Up to max + 1 files, so that the caller can say that the limit was passed.
  virtual QCoro::Task<QList<PickedImage>> pickFiles(int max) = 0;
};

// Reads picked paths: at most one byte more than the upload limit of each (the checks refuse a larger
// file anyway, and a huge file is never read whole), the name the path's last segment.
QList<PickedImage> readPicked(const QStringList& paths, int max);
// Where a file chooser opens: the folder of the last pick in this run, else `preferred`, else the home
// folder (never the folder the app was started from).
QString startFolder(const QString& preferred);

class Camera;

// The desktop's pickers: the file chooser (the desktop portal's where one runs), the photo library as the
// same chooser opened on the user's Pictures folder and limited to pictures, and the host's camera when
// it gives one.
class DeviceMediaPicker : public MediaPicker {
public:
  explicit DeviceMediaPicker(std::shared_ptr<Camera> camera = nullptr) : camera_(std::move(camera)) {}
  bool hasCamera() override;
  QCoro::Task<std::optional<PickedImage>> takePhoto() override;
  QCoro::Task<QList<PickedImage>> pickImages(int max) override;
  QCoro::Task<QList<PickedImage>> pickFiles(int max) override;

private:
  std::shared_ptr<Camera> camera_;
};

}  // namespace vemba
