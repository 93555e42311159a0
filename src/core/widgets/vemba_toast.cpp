/*
 * Keeps at most one toast on screen and runs it from entry to removal. VembaToast::showIn cleans
 * the message, takes down the current toast, then creates a view, stores it in onScreen() and
 * attaches it to the overlay layer. The view slides in with a separate shadow entry that follows
 * it, and leaves when its timer ends or it is clicked. When the exit animation has finished, the
 * view's callback clears the reference and removes both entries. A replaced toast skips that
 * animation and callback.
 */
#include "core/widgets/vemba_toast.h"

#include "core/async/abort.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "core/async/clock.h"
#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/design/shadow_painter.h"
#include "core/design/text_painter.h"
#include "core/network/describe_error.h"
#include "core/text/readable_text.h"
#include "core/ui/accessibility.h"
#include "core/ui/animation_controller.h"
#include "core/ui/overlay_backdrop.h"
#include "core/ui/overlay_layer.h"

namespace vemba {

namespace {

constexpr qreal kMaxWidth = 420;
constexpr qreal kSideMargin = 16;
constexpr qreal kTop = 12;
constexpr qreal kRadius = 18;
constexpr qreal kToastIconSize = 18;
constexpr qreal kToastIconGap = 10;
constexpr qreal kPadLeft = 14;
constexpr qreal kPadTop = 12;
constexpr qreal kPadRight = 16;
constexpr qreal kPadBottom = 12;
constexpr qreal kBlurSigma = 18;

const TextStyle& messageStyle() {
  static const TextStyle style{.size = 13, .weight = 400, .letterSpacing = 0, .height = 1.35, .color = {}};
  return style;
}

QString iconFor(ToastKind kind) {
  switch (kind) {
    case ToastKind::success: return QStringLiteral("check_circle_outlined");
    case ToastKind::error: return QStringLiteral("error_outline");
    case ToastKind::info: return QStringLiteral("info_outlined");
    case ToastKind::notice: return QStringLiteral("notifications_none");
  }
  return {};
}

QColor colorFor(ToastKind kind, const AppPalette& palette) {
  switch (kind) {
    case ToastKind::success: return palette.green;
    case ToastKind::error: return palette.danger;
    case ToastKind::info: return palette.muted;
    case ToastKind::notice: return palette.violet;
  }
  return palette.muted;
}

ShadowList toastShadow(const AppPalette& palette) {
  return {{QColor::fromRgba(palette.isDark() ? 0x99000000 : 0x29141413), {0, 12}, 30, -12}};
}

// Paints the toast's shadow under it; it never takes the mouse, so the page around the pill stays usable.
class ToastShadow : public OverlayEntry {
public:
  explicit ToastShadow(QWidget* parent = nullptr) : OverlayEntry(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

  // Left empty because follow() sets the geometry from the pill's position.
  void layoutIn(const QRect& /*area*/) override {}

  void follow(const QRect& pill, qreal opacity) {
    // A widget can't paint outside its own rectangle, so this one is larger than the pill by the
    // shadow's reach on each side.
    const int extent = static_cast<int>(std::ceil(shadowExtent(toastShadow(AppPalette::of(this)))));
    setGeometry(pill.adjusted(-extent, -extent, extent, extent));
    // The pill in this widget's own coordinates, where it starts at the extent.
    pill_ = QRectF(extent, extent, pill.width(), pill.height());
    opacity_ = opacity;
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setOpacity(opacity_);
    paintShadows(p, pill_, kRadius, toastShadow(AppPalette::of(this)));
  }

private:
  QRectF pill_;
  qreal opacity_ = 0;
};

// The pill itself. It moves one way: entering or resting, then leaving_, then removed_; a replaced
// toast goes straight to removed_. Neither flag is ever reset.
class ToastView : public OverlayEntry {
public:
  ToastView(QString text, ToastKind kind, Duration displayTime, std::function<void(ToastView*)> onDone)
      : text_(std::move(text)),
        kind_(kind),
        onDone_(std::move(onDone)),
        motion_(Duration(VembaToast::enterMs), this),
        backdrop_(new OverlayBackdrop(this, kBlurSigma)) {
    setObjectName(QStringLiteral("vemba-toast"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleRole(this, QAccessible::AlertMessage, text_);
    setProperty("toastKind", toString(kind_));
    setCursor(Qt::PointingHandCursor);
    motion_.setReverseDuration(Duration(VembaToast::leaveMs));
    motion_.setCurve(&Curves::easeOutCubic);
    QObject::connect(&motion_, &AnimationController::valueChanged, this, [this] { place(); });
    QObject::connect(&motion_, &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
      // Dismissed counts as the end only after leave(), and not once dismissNow() has already
      // taken the toast down.
      if (s == AnimationController::Status::dismissed && leaving_ && !removed_) onDone_(this);
    });
    // The time runs from construction, so the entry animation is part of it: of 2600 ms, about 260
    // go to sliding in.
    timer_ = Clock::current().startTimer(displayTime, [this] { leave(); });
  }

  ~ToastView() override {
    // The timer's callback holds a bare pointer to this view and must not run after it is gone.
    timer_.cancel();
    if (shadow_) shadow_->deleteLater();
  }

  void attach(OverlayLayer* layer) {
    // Set before the inserts because layoutIn, through freeTop, asks the layer for its host.
    layer_ = layer;
    shadow_ = new ToastShadow();
    // Inserted ahead of the toast so that the shadow lies under it.
    layer->insert(shadow_);
    layer->insert(this);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    motion_.forward();
  }

  void leave() {
    timer_.cancel();
    // The timer and a click can both ask to leave; the second request does nothing.
    if (removed_ || leaving_) return;
    // Set before the reverse starts, since the status handler ignores a dismissal without it.
    leaving_ = true;
    motion_.reverse();
  }

  // Taken off screen at once (a newer toast, or hide): no animation, no completion callback.
  void dismissNow() {
    if (removed_) return;
    // Set before the motion stops, so that a status change from stopping can't call onDone_.
    removed_ = true;
    timer_.cancel();
    motion_.stop();
    // The layer may have been destroyed first; the QPointer is null then and there is nothing to
    // remove from.
    if (layer_) {
      if (shadow_) layer_->remove(shadow_);
      layer_->remove(this);
    }
  }

  bool isRemoved() const { return removed_; }
  OverlayLayer* layer() const { return layer_; }

  void layoutIn(const QRect& area) override {
    area_ = area;
    // In an area 360 wide the pill may take 360 - 32 = 328, which leaves 328 - 14 - 18 - 10 - 16 =
    // 270 for the text. In a very narrow area the text still gets 40.
    const qreal maxWidth = std::min(kMaxWidth, area.width() - 2 * kSideMargin);
    const qreal textWidth = std::max<qreal>(40, maxWidth - kPadLeft - kToastIconSize - kToastIconGap - kPadRight);
    text_layout_ = std::make_unique<TextPainter>(text_, messageStyle(), textWidth, 3);
    const QSizeF textSize = text_layout_->size();
    // The pill shrinks to its text: a text of 100 by 17.55 gives 158 by 42, where the height comes
    // from the taller icon, 12 + 18 + 12.
    const qreal width = std::ceil(kPadLeft + kToastIconSize + kToastIconGap + textSize.width() + kPadRight);
    const qreal height = std::ceil(kPadTop + std::max(kToastIconSize, textSize.height()) + kPadBottom);
    size_ = QSize(static_cast<int>(width), static_cast<int>(height));
    // freeTop needs size_, and place() needs both size_ and top_, so this order matters.
    top_ = freeTop();
    place();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette& palette = AppPalette::of(this);
    const QColor accent = colorFor(kind_, palette);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(motion_.curved());
    // Inset by half a pixel so the one-pixel outline falls wholly inside the widget.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(pill, kRadius, kRadius);
    // Painted first, since the card colour over it is slightly translucent.
    backdrop_->paint(p, shape);
    p.setPen(QPen(withAlpha(accent, 0.35), 1));
    p.setBrush(withAlpha(palette.card, 0.92));
    p.drawRoundedRect(pill, kRadius, kRadius);
    const qreal textHeight = text_layout_ ? text_layout_->size().height() : kToastIconSize;
    const qreal contentHeight = std::max(kToastIconSize, textHeight);
    // Icon and text are each centred in the taller of the two: with text 36 high, the icon starts
    // at 12 + (36 - 18) / 2 = 21.
    const qreal iconTop = kPadTop + (contentHeight - kToastIconSize) / 2;
    drawIcon(p, QRectF(kPadLeft, iconTop, kToastIconSize, kToastIconSize), iconFor(kind_), accent);
    if (text_layout_)
      text_layout_->paint(
          p, QPointF(kPadLeft + kToastIconSize + kToastIconGap, kPadTop + (contentHeight - textHeight) / 2),
          palette.ink);
  }

  // Accepting the press makes Qt send the matching release here instead of passing the press to
  // the parent.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  // A click, or the end of a drag up or down, sends the toast away.
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    leave();
  }

private:
  // The highest place from the top down, in the upper half, where the toast covers no control of the page
  // (a back button, a title's action); the top when there is none.
  int freeTop() const {
    QWidget* host = layer_ ? layer_->host() : parentWidget();
    const int x = area_.left() + (area_.width() - size_.width()) / 2;
    const int first = area_.top() + static_cast<int>(kTop);
    if (!host) return first;
    QList<QRect> controls;
    for (QWidget* w : host->findChildren<QWidget*>()) {
      if (w == this || w->isWindow() || !w->isVisible() || !w->isEnabled()) continue;
      // A control is a widget reachable by Tab, a button, or one marked with kKeepClear.
      if (!(w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QAbstractButton*>(w) &&
          !w->property(VembaToast::kKeepClear).toBool())
        continue;
      // Widgets inside overlay entries are not part of the page, so they don't push the toast
      // down.
      bool inOverlay = false;
      for (QWidget* up = w; up && up != host; up = up->parentWidget())
        if (qobject_cast<OverlayEntry*>(up)) inOverlay = true;
      // An empty visible region means the control is wholly clipped, for example scrolled out of
      // view.
      if (inOverlay || w->visibleRegion().isEmpty()) continue;
      controls.append(QRect(w->mapTo(host, QPoint()), w->size()));
    }
    const int limit = area_.top() + area_.height() / 2;
    int y = first;
    // Each move goes below a control that overlaps, then all controls are tested again, since the
    // new place may cover another. With y = 12, a toast 42 high and a button from 8 to 47, y
    // becomes 47 + 1 + 12 = 60. y only grows, so the loop ends at the limit at the latest.
    for (bool moved = true; moved && y + size_.height() <= limit;) {
      moved = false;
      // The band is 12 taller than the toast, so a gap stays free beneath it too.
      const QRect band(x, y, size_.width(), size_.height() + static_cast<int>(kTop));
      for (const QRect& control : controls)
        if (band.intersects(control)) {
          y = control.bottom() + 1 + static_cast<int>(kTop);
          moved = true;
        }
    }
    // When the upper half has no free place, covering a control at the top is accepted.
    return y + size_.height() <= limit ? y : first;
  }

  void place() {
    const qreal t = motion_.curved();
    const int x = area_.left() + (area_.width() - size_.width()) / 2;
    // Slides down from 40% of the height above top_: for a height of 42, t = 0 gives -17 and t = 1
    // gives 0.
    const int y = top_ + static_cast<int>(std::lround(-0.4 * size_.height() * (1 - t)));
    setGeometry(QRect(QPoint(x, y), size_));
    if (shadow_) shadow_->follow(geometry(), t);
    // Needed even when the geometry is unchanged, because the opacity follows the motion as well.
    update();
  }

  QString text_;
  int top_ = static_cast<int>(kTop);
  ToastKind kind_;
  std::function<void(ToastView*)> onDone_;
  // A member despite having this view as its QObject parent: it is destroyed before the base class
  // deletes its children, so it is not deleted twice.
  AnimationController motion_;
  OverlayBackdrop* backdrop_;
  TimerHandle timer_;
  QPointer<OverlayLayer> layer_;
  QPointer<ToastShadow> shadow_;
  std::unique_ptr<TextPainter> text_layout_;
  QRect area_;
  QSize size_;
  bool leaving_ = false;
  bool removed_ = false;
};

// One reference shared by the whole program, so a toast in one window replaces one in another. It
// becomes null by itself if the view is destroyed.
QPointer<ToastView>& onScreen() {
  static QPointer<ToastView> view;
  return view;
}

}  // namespace

QString toString(ToastKind kind) {
  switch (kind) {
    case ToastKind::success: return QStringLiteral("ToastKind.success");
    case ToastKind::error: return QStringLiteral("ToastKind.error");
    case ToastKind::info: return QStringLiteral("ToastKind.info");
    case ToastKind::notice: return QStringLiteral("ToastKind.notice");
  }
  return {};
}

void VembaToast::show(const QWidget* context, const QString& message, ToastKind kind) {
  OverlayLayer* overlay = OverlayLayer::of(context);
  if (!overlay) return;
  showIn(overlay, message, kind);
}

void VembaToast::showIn(OverlayLayer* overlay, const QString& message, ToastKind kind) {
  if (!overlay) return;
  QString text = readableTitle(message).trimmed();
  if (text.isEmpty()) {
    // An empty message that is no error returns before hide(), so the toast on screen stays.
    if (kind != ToastKind::error) return;
    text = fallbackError;
  }
  hide();
  const Duration time(kind == ToastKind::error ? errorDisplayMs : displayMs);
  auto* view = new ToastView(text, kind, time, [](ToastView* done) {
    // A newer toast may have replaced this one; only the newest clears the reference.
    if (onScreen() == done) onScreen() = nullptr;
    done->dismissNow();
  });
  onScreen() = view;
  view->attach(overlay);
}

void VembaToast::hide() {
  QPointer<ToastView>& view = onScreen();
  if (!view) return;
  ToastView* old = view;
  // Cleared before the removal, so current() already reports no toast while the old one is taken
  // down.
  view = nullptr;
  old->dismissNow();
}

QWidget* VembaToast::current() {
  ToastView* view = onScreen();
  return view && !view->isRemoved() ? view : nullptr;
}

void showError(const QWidget* context, const std::exception_ptr& error) {
  if (isAborted(error)) return;  // stopped on purpose: nothing failed
  VembaToast::error(context, describeError(error));
}

void showError(const QWidget* context, const std::exception& error) {
  // The dynamic cast recognises an Aborted even when the caller caught it as a plain
  // std::exception.
  if (dynamic_cast<const Aborted*>(&error)) return;
  VembaToast::error(context, describeError(error));
}

void showMessage(const QWidget* context, const QString& message, ToastKind kind) {
  VembaToast::show(context, message, kind);
}

}  // namespace vemba
