/*
 * Puts a frame image under a scale and an offset and turns mouse, wheel, key and pinch input into
 * changes of these or into reports to the callbacks. A page point p appears in the view at p ×
 * scale + offset. Each change of the two goes through setTransform, which clamps them and lets
 * place() lay out the image, the tap mark and the hint; animated zooms arrive there too, one step
 * per tick. The callbacks receive fractions of the unzoomed page, so they do not depend on the
 * current zoom.
 */
#include "features/browser/presentation/zoomable_page.h"

#include <QKeyEvent>
#include <QPainterPath>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/curves.h"
#include "core/design/icons.h"
#include "core/widgets/widget_paint.h"
#include "core/ui/animation_controller.h"
#include "features/browser/presentation/vemba_frame_image.h"

namespace vemba {

namespace {

// Paints the tap mark over the page, in the page's own coordinates carried through the transform.
class TapMarkLayer : public QWidget {
public:
  explicit TapMarkLayer(ZoomablePage* page) : QWidget(page), page_(page) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const std::optional<QPointF> mark = page_->tapMark();
    if (!mark) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = AppPalette::of(this);
    // The same mapping as the image's, so the mark stays on its page point while zooming; its
    // radius grows along, 14 at scale 1 and 42 at scale 3.
    const QPointF centre = *mark * page_->scale() + page_->offset();
    const qreal radius = 14 * page_->scale();
    painter.setPen(QPen(palette.clay, 2));
    painter.setBrush(withAlpha(palette.clay, 0.35));
    painter.drawEllipse(centre, radius, radius);
  }

private:
  ZoomablePage* page_;
};

// The hint in the corner: a zoom-in icon and the words, on a light pill that ignores the mouse.
class ZoomHint : public QWidget {
public:
  explicit ZoomHint(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("zoom-hint"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setText(const QString& text) {
    text_ = text;
    setAccessibleName(text);
    resize(sizeHint());
    update();
  }
  QSize sizeHint() const override {
    const QFontMetrics metrics(dmSans(12, 500));
    // Left margin, icon, gap, text and right margin; the text therefore starts at 30 in
    // paintEvent, and both must change together.
    return QSize(10 + 14 + 6 + metrics.horizontalAdvance(text_) + 12, 28);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& palette = AppPalette::of(this);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(pill, withAlpha(palette.card, 0.92));
    Icons::loadFonts();
    painter.setPen(palette.muted);
    painter.setFont(Icons::fontFor(QStringLiteral("zoom_in"), 14));
    painter.drawText(QRectF(10, 0, 14, height()), Qt::AlignCenter, Icons::ligatureFor(QStringLiteral("zoom_in")));
    painter.setPen(palette.ink);
    painter.setFont(dmSans(12, 500));
    painter.drawText(QRectF(30, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
  }

private:
  QString text_;
};

}  // namespace

ZoomablePage::ZoomablePage(Container& container, BrowserFrame frame, PointAction onTap, PointAction onScroll,
                           FrameWidth width, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)), onScroll_(std::move(onScroll)) {
  setObjectName(QStringLiteral("zoomable-page"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_AcceptTouchEvents);
  setAccessibleName(QStringLiteral("The page's picture"));
  image_ = new VembaFrameImage(container, std::move(frame), width, VembaFrameImage::Fit::width, this);
  image_->setAttribute(Qt::WA_TransparentForMouseEvents);
  markLayer_ = new TapMarkLayer(this);
  hint_ = new ZoomHint(this);
  // A new picture may have another shape and so another page height, which moves the limits of the
  // offset.
  connect(image_, &VembaFrameImage::pictureChanged, this, [this] { setTransform(scale_, offset_); });
  zoom_ = new AnimationController(kZoomTime, this);
  zoom_->setCurve(Curves::easeOutCubic);
  connect(zoom_, &AnimationController::valueChanged, this, [this](qreal) {
    const qreal t = zoom_->curved();
    setTransform(fromScale_ + (toScale_ - fromScale_) * t, fromOffset_ + (toOffset_ - fromOffset_) * t);
  });
  place();
}

// The timer's callback holds a bare this, so it must not fire after the page is gone.
ZoomablePage::~ZoomablePage() { markTimer_.cancel(); }

void ZoomablePage::setFrame(const BrowserFrame& frame) { image_->setFrame(frame); }

QString ZoomablePage::hintText() const {
  if (onScroll_) return QStringLiteral("Tap the page, drag to scroll");
  if (!onTap_) return QStringLiteral("Pinch or double-tap to zoom");
  return QStringLiteral("Pinch to zoom, then tap the check");
}

bool ZoomablePage::hintShown() const { return scale_ <= 1.01; }

// Without onScroll dragging always pans. With it, panning starts above 1.05, and below that a drag
// is reported instead.
bool ZoomablePage::panning() const { return !onScroll_ || scale_ > 1.05; }

// The page at scale 1: as wide as the view, as high as the picture's shape asks.
QSizeF ZoomablePage::pageSize() const { return QSizeF(width(), image_->heightForWidth(width())); }

// In a 400 × 300 view, a 400 × 250 page at scale 2 measures 800 × 500, so x may run from -400 to 0
// and y from -200 to 0. At scale 1 both limits are 0 and the page sits at the top left.
void ZoomablePage::setTransform(qreal scale, QPointF offset) {
  scale_ = std::clamp(scale, 1.0, kMaxScale);
  // The page never leaves a gap at its edges: it stays over the view, top-aligned when shorter.
  const QSizeF page = pageSize() * scale_;
  offset.setX(std::clamp(offset.x(), std::min(0.0, width() - page.width()), 0.0));
  offset.setY(std::clamp(offset.y(), std::min(0.0, height() - page.height()), 0.0));
  offset_ = offset;
  place();
}

void ZoomablePage::place() {
  const QSizeF page = pageSize() * scale_;
  // Rounded outwards to whole pixels, so the widget covers the fractional page rectangle.
  image_->setGeometry(QRectF(offset_, page).toAlignedRect());
  markLayer_->setGeometry(rect());
  markLayer_->raise();
  // The text sets the hint's size, which the move below uses to keep it 10 px from the corner.
  static_cast<ZoomHint*>(hint_)->setText(hintText());
  hint_->move(width() - hint_->width() - 10, height() - hint_->height() - 10);
  hint_->setVisible(hintShown());
  hint_->raise();
  markLayer_->update();
}

void ZoomablePage::resizeEvent(QResizeEvent*) { setTransform(scale_, offset_); }

// Starts from the current transform, so a zoom begun during another continues from where that one
// stands.
void ZoomablePage::animateTo(qreal scale, QPointF offset) {
  fromScale_ = scale_;
  fromOffset_ = offset_;
  toScale_ = scale;
  toOffset_ = offset;
  zoom_->setValue(0);
  zoom_->forward();
}

void ZoomablePage::toggle(std::optional<QPointF> position) {
  if (position) lastDoubleTap_ = *position;
  if (scale_ > 1.01)
    animateTo(1, QPointF());
  else
    animateTo(3, -2 * lastDoubleTap_);
}

void ZoomablePage::zoomBy(qreal factor, QPointF focus) {
  // A running animation would overwrite the new transform on its next tick.
  zoom_->stop();
  const qreal next = std::clamp(scale_ * factor, 1.0, kMaxScale);
  // The page point under the focus stays under it.
  const QPointF pagePoint = (focus - offset_) / scale_;
  // Doubling from scale 1 around (100, 50) gives the offset (-100, -50). Clamping in setTransform
  // can still shift the point near the page's edges.
  setTransform(next, focus - pagePoint * next);
}

// Needs onTap_ to be set, which the release handler checks. At scale 2 and offset (-100, -50), a
// click at (100, 75) is page point (100, 62.5), reported on a 400 × 250 page as (0.25, 0.25).
void ZoomablePage::tap(QPointF at) {
  const QSizeF page = pageSize();
  if (page.width() <= 0 || page.height() <= 0) return;
  const QPointF point = (at - offset_) / scale_;
  mark_ = point;
  markLayer_->update();
  // A second tap restarts the full mark time instead of inheriting the rest of the first one's.
  markTimer_.cancel();
  markTimer_ = Clock::current().startTimer(kMarkTime, [this, point] {
    if (mark_ == point) {
      mark_.reset();
      markLayer_->update();
    }
  });
  // A click below a page shorter than the view is clamped to its bottom edge, 1.0.
  onTap_(std::clamp(point.x() / page.width(), 0.0, 1.0), std::clamp(point.y() / page.height(), 0.0, 1.0));
}

void ZoomablePage::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  pressAt_ = event->position();
  lastMove_ = event->position();
  dragTotal_ = QPointF();
  moved_ = false;
  // Decided once per press, so a zoom in the middle of a drag does not change what the drag does.
  dragForwards_ = onScroll_ && !panning();
}

void ZoomablePage::mouseMoveEvent(QMouseEvent* event) {
  if (!pressAt_) return;
  const QPointF delta = event->position() - lastMove_;
  lastMove_ = event->position();
  // Up to 3 px of jitter still counts as a click; once passed, moving back does not make it a
  // click again.
  if ((event->position() - *pressAt_).manhattanLength() > 3) moved_ = true;
  if (dragForwards_) {
    // A vertical drag: its horizontal part is not reported.
    dragTotal_ += QPointF(0, delta.y());
  } else if (panning()) {
    setTransform(scale_, offset_ + delta);
  }
}

void ZoomablePage::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressAt_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  pressAt_.reset();
  // A drag 50 px up on a 500 px high page reports (0, -0.1). One of 8 px is too long for a tap and
  // too short for a scroll, so it does nothing.
  if (dragForwards_ && moved_) {
    const QPointF total = std::exchange(dragTotal_, QPointF());
    const QSizeF page = pageSize();
    if (page.width() > 0 && page.height() > 0 && std::hypot(total.x(), total.y()) >= kDragMin)
      onScroll_(total.x() / page.width(), total.y() / page.height());
    return;
  }
  if (!moved_ && onTap_) tap(event->position());
}

void ZoomablePage::mouseDoubleClickEvent(QMouseEvent* event) {
  // With onTap the base class treats the second press as an ordinary one, so quick clicks each
  // count as a tap.
  if (onTap_ || event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  toggle(event->position());
}

void ZoomablePage::wheelEvent(QWheelEvent* event) {
  const QPoint angle = event->angleDelta();
  if (event->modifiers() & Qt::ControlModifier) {
    // A usual wheel notch of 120 gives a factor of about 1.2, and turning back gives its inverse.
    zoomBy(std::pow(1.0015, angle.y()), event->position());
    return event->accept();
  }
  // Ignored events go on to the parent, so a surrounding scroll area can use the wheel while the
  // page is not zoomed.
  if (!panning() || scale_ <= 1.01) return event->ignore();
  // Devices without pixel deltas move the page by half the angle, 60 px for a notch of 120.
  const QPoint pixels = event->pixelDelta().isNull() ? angle / 2 : event->pixelDelta();
  setTransform(scale_, offset_ + QPointF(pixels));
  event->accept();
}

void ZoomablePage::keyPressEvent(QKeyEvent* event) {
  const QPointF centre(width() / 2.0, height() / 2.0);
  switch (event->key()) {
    case Qt::Key_Plus:
    // Plus and minus share their keys with equals and underscore on common layouts, so they work
    // with or without Shift.
    case Qt::Key_Equal: zoomBy(1.25, centre); return;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: zoomBy(1 / 1.25, centre); return;
    case Qt::Key_0: animateTo(1, QPointF()); return;
    // The arrows move the view, not the page: Left shifts the page right to reveal its left part.
    case Qt::Key_Left: setTransform(scale_, offset_ + QPointF(40, 0)); return;
    case Qt::Key_Right: setTransform(scale_, offset_ + QPointF(-40, 0)); return;
    case Qt::Key_Up: setTransform(scale_, offset_ + QPointF(0, 40)); return;
    case Qt::Key_Down: setTransform(scale_, offset_ + QPointF(0, -40)); return;
    default: QWidget::keyPressEvent(event);
  }
}

bool ZoomablePage::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      // The gesture's value is a change since the last event: 0.1 enlarges the current scale by a
      // tenth.
      zoomBy(1 + gesture->value(), mapFromGlobal(gesture->globalPosition()));
      return true;
    }
  }
  return QWidget::event(event);
}

}  // namespace vemba
