/*
 * Takes a single still in a dialog of its own and hands it back as JPEG bytes through a callback.
 * Bytes with no error mean a photo, an error text means a failure, and both empty mean a cancel.
 * The window holds the callback and gives it up on first use, so whichever comes first of the
 * still, an error, a cancel or the window's destruction decides the outcome.
 */
#include "media/qt_camera_capture.h"

#include <QBuffer>
#include <QCamera>
#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QImageCapture>
#include <QImageWriter>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace vemba {

namespace {

QByteArray jpegOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(90);
  // An empty result marks the failure; the imageCaptured handler turns it into an error text.
  if (!writer.write(image)) return {};
  return bytes;
}

// The camera's view and its two buttons; the capture session lives as long as the window.
class CameraWindow : public QDialog {
public:
  CameraWindow(QWidget* parent, CameraCapture::Done done) : QDialog(parent), done_(std::move(done)) {
    setWindowTitle(QStringLiteral("Take a photo"));
    // Closing also deletes the window, which resets the QPointer in QtCameraCapture and so lets
    // the next capture() open a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 520);
    auto* column = new QVBoxLayout(this);
    auto* view = new QVideoWidget(this);
    view->setAccessibleName(QStringLiteral("Camera view"));
    column->addWidget(view, 1);
    auto* row = new QHBoxLayout();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    shutter_ = new QPushButton(QStringLiteral("Take photo"), this);
    shutter_->setAccessibleName(QStringLiteral("Take photo"));
    shutter_->setDefault(true);
    // The button stays off until the capture object reports that it is ready. A click turns it off
    // again, so a quick second click cannot ask for another still.
    shutter_->setEnabled(false);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(shutter_);
    column->addLayout(row);

    camera_ = new QCamera(QMediaDevices::defaultVideoInput(), this);
    capture_ = new QImageCapture(this);
    session_.setCamera(camera_);
    session_.setImageCapture(capture_);
    session_.setVideoOutput(view);
    connect(capture_, &QImageCapture::readyForCaptureChanged, shutter_, &QWidget::setEnabled);
    connect(shutter_, &QPushButton::clicked, this, [this] {
      shutter_->setEnabled(false);
      capture_->capture();
    });
    connect(capture_, &QImageCapture::imageCaptured, this, [this](int, const QImage& image) {
      const QByteArray jpeg = jpegOf(image);
      finish(jpeg, jpeg.isEmpty() ? QStringLiteral("the still could not be encoded") : QString());
    });
    connect(capture_, &QImageCapture::errorOccurred, this,
            [this](int, QImageCapture::Error, const QString& text) { finish({}, text); });
    connect(camera_, &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString& text) { finish({}, text); });
    connect(cancel, &QPushButton::clicked, this, [this] { finish({}, {}); });
    // The close() at the end of finish() rejects the dialog as well and comes back through here;
    // the callback is gone by then, so that second call does nothing.
    connect(this, &QDialog::rejected, this, [this] { finish({}, {}); });
    camera_->start();
  }
  // Closed by the window system or torn down with the app: that is a cancel.
  ~CameraWindow() override {
    if (!done_) return;
    CameraCapture::Done done = std::move(done_);
    done_ = nullptr;
    done({}, {});
  }

private:
  void finish(const QByteArray& jpeg, const QString& error) {
    if (!done_) return;
    // Taken out before the camera stops, since a signal raised by stop() or by the callback may
    // enter finish() again. The callback runs before close(), so window_ is still set and a
    // capture() made from inside it is refused as already open.
    CameraCapture::Done done = std::move(done_);
    done_ = nullptr;
    camera_->stop();
    done(jpeg, error);
    close();
  }

  CameraCapture::Done done_;
  QMediaCaptureSession session_;
  QCamera* camera_ = nullptr;
  QImageCapture* capture_ = nullptr;
  QPushButton* shutter_ = nullptr;
};

class QtCameraCapture : public CameraCapture {
public:
  ~QtCameraCapture() override {
    // The dialog belongs to the parent widget, not to this object, so it would stay open without
    // this. Closing counts as a cancel, and the waiting callback is still called.
    if (window_) window_->close();
  }
  bool hasCamera() override { return !QMediaDevices::videoInputs().isEmpty(); }
  void capture(QWidget* parent, Done done) override {
    if (window_) {
      done({}, QStringLiteral("the camera is already open"));
      return;
    }
    if (!hasCamera()) {
      done({}, QStringLiteral("no camera is connected"));
      return;
    }
    window_ = new CameraWindow(parent, std::move(done));
    window_->open();
  }

private:
  QPointer<QDialog> window_;
};

}  // namespace

std::unique_ptr<CameraCapture> makeQtCameraCapture() { return std::make_unique<QtCameraCapture>(); }

}  // namespace vemba
