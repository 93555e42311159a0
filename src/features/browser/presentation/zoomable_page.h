#pragma once

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/async/clock.h"
#include "features/browser/domain/browser_frame.h"

namespace vemba {

class AnimationController;
class Container;
class VembaFrameImage;

// One frame as a page to zoom and pan. With onTap, a click reports its point as fractions 0..1 of the
// page (whatever the zoom) and marks it for 900 ms; with onScroll, a vertical drag of 12 px or more is
// reported as fractions of the page's size instead of panning the unzoomed page. Desktop forms of the
// gestures: the touchpad pinch and Ctrl+wheel zoom (up to 8×), a double click zooms to 3× around the
// point and back, the wheel and a drag pan while panning is on; + / − / 0 zoom, the arrows pan.
class ZoomablePage : public QWidget {
  Q_OBJECT
public:
  using PointAction = std::function<void(double x, double y)>;

  ZoomablePage(Container& container, BrowserFrame frame, PointAction onTap, PointAction onScroll, FrameWidth width,
               QWidget* parent = nullptr);
  ~ZoomablePage() override;

  void setFrame(const BrowserFrame& frame);
  // Zooms to 3× around the position (the last double click's when none), or back out when zoomed.
  void toggle(std::optional<QPointF> position = std::nullopt);
  // Multiplies the scale around a point of the view (clamped to 1..8).
  void zoomBy(qreal factor, QPointF focus);
  qreal scale() const { return scale_; }
  QPointF offset() const { return offset_; }
  bool panning() const;
  bool hintShown() const;
  QString hintText() const;
  std::optional<QPointF> tapMark() const { return mark_; }
  VembaFrameImage* image() const { return image_; }

  static constexpr qreal kMaxScale = 8;
  static constexpr qreal kDragMin = 12;
  static constexpr Duration kMarkTime{900};
  static constexpr Duration kZoomTime{220};

protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

private:
  QSizeF pageSize() const;
  void setTransform(qreal scale, QPointF offset);
  void place();
  void tap(QPointF at);
  void animateTo(qreal scale, QPointF offset);

  PointAction onTap_;
  PointAction onScroll_;
  VembaFrameImage* image_ = nullptr;
  QWidget* markLayer_ = nullptr;
  QWidget* hint_ = nullptr;
  AnimationController* zoom_ = nullptr;
  qreal scale_ = 1;
  QPointF offset_;
  qreal fromScale_ = 1, toScale_ = 1;
  QPointF fromOffset_, toOffset_;
  QPointF lastDoubleTap_;
  std::optional<QPointF> mark_;
  TimerHandle markTimer_;
  std::optional<QPointF> pressAt_;
  QPointF lastMove_;
  QPointF dragTotal_;
  bool moved_ = false;
  bool dragForwards_ = false;
};

}  // namespace vemba
