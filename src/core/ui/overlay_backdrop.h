#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>

class QPainter;
class QPainterPath;

namespace vemba {

class OverlayEntry;
class OverlayLayer;

// The blurred page behind an overlay entry (toast, sheet, drawer). The page below is captured once, at a
// fraction of its size, blurred there and drawn scaled up under the entry's surfaces; a new capture is
// taken when the layer reports a new page or the host's size changes, never per frame, so the entry may
// move or animate over it for free. Only the page is captured: overlay entries never appear in it.
class OverlayBackdrop : public QObject {
  Q_OBJECT

public:
  // A child of the entry; sigma in logical pixels.
  OverlayBackdrop(OverlayEntry* entry, qreal sigma);

  // Draws the blurred page clipped to the shape (in the entry's coordinates), capturing it first when
  // there is no current capture. Draws nothing while the entry is not in a layer's host.
  void paint(QPainter& painter, const QPainterPath& shape);
  // Drops the capture and repaints the entry; the next paint captures again.
  void invalidate();

  qreal sigma() const { return sigma_; }
  // How many captures were taken.
  int captures() const { return captures_; }

  // The host's page (its own painting and every child that is not an overlay entry) at 1/downscale of
  // its logical size, blurred with sigma (logical pixels). Edges are extended first so that the blur does
  // not fade to transparent at the window's border.
  static QImage capturePage(const QWidget* host, qreal sigma, int downscale);
  // The downscale used for a sigma: blurring a quarter-size image with a quarter sigma looks the same
  // and costs a sixteenth.
  static int downscaleFor(qreal sigma);

private:
  void attach();

  OverlayEntry* entry_;
  qreal sigma_;
  QPointer<OverlayLayer> layer_;
  QImage image_;
  QSize capturedSize_;
  int captures_ = 0;
};

}  // namespace vemba
