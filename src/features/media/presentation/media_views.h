#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "core/ui/overlay_layer.h"
#include "features/media/domain/media_ref.h"

class QPainter;

namespace vemba {

struct AppPalette;

// A document's tile: its kind's icon, the name (two lines) and the caption, on the soft fill.
void paintFileMark(QPainter& painter, const QRectF& box, const QString& name, const QString& mime, qint64 bytes,
                   const AppPalette& palette);

// An uploaded picture by id: the cached bytes (or a download through the user's bytes cache, started
// once the view is shown), decoded off the UI thread at the size shown; a muted box while loading and a
// broken-picture glyph when it cannot be had.
class MediaImage : public QWidget {
  Q_OBJECT
public:
  // `cover` fills the box (cropping), else the picture fits inside it; `decodeWidth` is the logical
  // width it is decoded for (0: the widget's own size).
  MediaImage(MediaRef media, bool cover, int decodeWidth, QWidget* parent = nullptr);
  const MediaRef& media() const { return media_; }
  bool failed() const { return failed_; }
  const QImage& image() const { return image_; }
  // Starts loading now (a shown view starts by itself).
  void load();
  void setCornerRadius(qreal radius) { radius_ = radius; }

signals:
  void settled();

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  QCoro::Task<> loading(QSize box);
  MediaRef media_;
  bool cover_;
  int decodeWidth_;
  QImage image_;
  bool failed_ = false;
  bool started_ = false;
  qreal radius_ = 0;
};

// A document as a card: icon tile, name, kind and size, and a share glyph; a click opens it with the
// system's default application, the context menu (or Shift+F10) also offers "Save as…".
class FileCard : public QAbstractButton {
  Q_OBJECT
public:
  explicit FileCard(MediaRef media, QWidget* parent = nullptr);
  static QString cardKey(const QString& id) { return QStringLiteral("file-card-") + id; }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  MediaRef media_;
};

// The pictures and documents of a message or card: square tiles in wrapping rows, and, with
// `documentsAsCards`, documents as file cards under the pictures. A document's tile has the file card's
// menu.
class MediaThumbnails : public QWidget {
  Q_OBJECT
public:
  MediaThumbnails(QList<MediaRef> media, int tile, Qt::Alignment alignment, bool documentsAsCards,
                  QWidget* parent = nullptr);
  static QString thumbKey(const QString& id) { return QStringLiteral("media-thumb-") + id; }
  const QList<MediaRef>& media() const { return media_; }
  void setDimmed(bool dimmed);
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  int place(int width, bool apply) const;
  QList<MediaRef> media_;
  int tile_;
  Qt::Alignment alignment_;
  QList<QWidget*> tiles_;
  QList<FileCard*> cards_;
};

// The full-window picture: fitted, zoomed up to 4x by the wheel or a double-click, dragged when zoomed;
// Escape, the close button or a click on the picture closes it.
class MediaViewer : public OverlayEntry {
  Q_OBJECT
public:
  static constexpr qreal kMaxZoom = 4.0;
  explicit MediaViewer(MediaRef media, QWidget* parent = nullptr);
  qreal zoom() const { return zoom_; }
  QPointF offset() const { return offset_; }
  MediaImage* image() const { return image_; }
  void zoomAt(qreal factor, QPointF at);
  bool handleBack() override;
  void layoutIn(const QRect& area) override;

signals:
  void closed();

protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QRectF fitted() const;
  QRectF shown() const;
  void clampOffset();
  void close();

  MediaRef media_;
  MediaImage* image_;
  QAbstractButton* closeButton_;
  qreal zoom_ = 1.0;
  QPointF offset_;
  QPointF pressAt_;
  QPointF pressOffset_;
  bool dragged_ = false;
  bool pressed_ = false;
};

// Opens the viewer over the context's window; completes when it closes.
QCoro::Task<> showMediaViewer(const QWidget* context, MediaRef media);
// Opens a document with the default application; a failure is logged and told in a toast.
QCoro::Task<> openFileFrom(QWidget* context, MediaRef media);
// Asks where to save the file and writes it there.
QCoro::Task<> saveFileFrom(QWidget* context, MediaRef media);

}  // namespace vemba
