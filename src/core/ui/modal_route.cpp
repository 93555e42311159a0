/*
 * Puts a card or bottom sheet over the page and sees it through from fade-in to removal. The
 * constructor starts the enter animation, and each animation value re-places the content and
 * repaints the barrier and surface around it. Escape, a click on the barrier, back and an explicit
 * close all meet in finish, which gives back the focus, completes the result and runs the
 * animation in reverse. When that reaches dismissed, the route leaves its layer and is deleted.
 * The static show wraps this life in a coroutine that waits for the result.
 */
#include "core/ui/modal_route.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/design/shadow_painter.h"
#include "core/ui/overlay_backdrop.h"

namespace vemba {

namespace {

constexpr int kEnterMs = 220;
constexpr int kLeaveMs = 160;
constexpr int kDialogMinWidth = 280;
constexpr int kDialogMaxWidth = 560;
constexpr int kDialogInsetX = 40;
constexpr int kDialogInsetY = 24;
constexpr int kSheetMaxWidth = 640;
constexpr qreal kSheetBlurSigma = 24;
const QColor kBarrier = QColor::fromRgba(0x8A000000);

// Traces the sheet clockwise from the bottom left. Qt counts arc angles counter-clockwise from
// three o'clock, so the left corner starts at 180 and the right one at 90, each with a sweep of
// -90.
QPainterPath surfacePath(const QRectF& rect, ModalRoute::Kind kind) {
  QPainterPath path;
  const qreal r = kind == ModalRoute::Kind::dialog ? ThemeMetrics::dialogRadius : ThemeMetrics::sheetRadius;
  if (kind == ModalRoute::Kind::dialog) {
    path.addRoundedRect(rect, r, r);
    return path;
  }
  // Sheets round only their top corners.
  path.moveTo(rect.left(), rect.bottom());
  path.lineTo(rect.left(), rect.top() + r);
  path.arcTo(QRectF(rect.left(), rect.top(), 2 * r, 2 * r), 180, -90);
  path.lineTo(rect.right() - r, rect.top());
  path.arcTo(QRectF(rect.right() - 2 * r, rect.top(), 2 * r, 2 * r), 90, -90);
  path.lineTo(rect.right(), rect.bottom());
  path.closeSubpath();
  return path;
}

}  // namespace

// The focused widget is read while the route is being built, before show moves the focus to the
// route itself.
ModalRoute::ModalRoute(QWidget* content, Kind kind)
    : content_(content), returnFocus_(QApplication::focusWidget()), kind_(kind), motion_(Duration(kEnterMs), this) {
  setObjectName(kind == Kind::dialog ? QStringLiteral("modal-dialog") : QStringLiteral("modal-sheet"));
  setProperty("tabScope", true);  // Tab stays in the sheet while it is open
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  motion_.setReverseDuration(Duration(kLeaveMs));
  motion_.setCurve(&Curves::easeOutCubic);
  connect(&motion_, &AnimationController::valueChanged, this, [this] {
    place();
    update();
  });
  connect(&motion_, &AnimationController::statusChanged, this, [this](AnimationController::Status s) {
    // Both conditions matter: closed_ ties the removal to a leave that finish started, so a
    // dismissed status on an open route removes nothing.
    if (s == AnimationController::Status::dismissed && closed_) {
      if (auto* layer = OverlayLayer::of(this))
        layer->remove(this);
      else
        deleteLater();
    }
  });
  if (content_) {
    content_->setParent(this);
    content_->setAttribute(Qt::WA_TranslucentBackground);
    // Lets eventFilter see the content's layout requests, so an open route follows content that
    // grows or shrinks.
    content_->installEventFilter(this);
    content_->show();
  }
  // Sheets are glass over the blurred page; dialogs stay opaque cards.
  if (kind_ == Kind::sheet) backdrop_ = new OverlayBackdrop(this, kSheetBlurSigma);
  motion_.forward();
}

// A route destroyed while still open, for instance together with its host, completes with nothing
// here, so a caller waiting in show is not left hanging.
ModalRoute::~ModalRoute() {
  closed_ = true;
  result_.complete(std::nullopt);
}

ModalRoute* ModalRoute::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* route = qobject_cast<ModalRoute*>(const_cast<QWidget*>(w))) return route;
  }
  return nullptr;
}

void ModalRoute::close(const QVariant& result) { finish(result); }

// The one way out for close, dismiss and back. closed_ is set before anything else, so a second
// call, also one made from a focus handler below, returns at once and the first result stands.
void ModalRoute::finish(std::optional<QVariant> result) {
  if (closed_) return;
  closed_ = true;
  // The page below takes the mouse again at once, while the route fades out.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Read before the content is disabled, because disabling a focused widget can move or clear the
  // focus. No focus at all counts as the route's own; a focus that has already gone elsewhere is
  // left there.
  const QWidget* focused = QApplication::focusWidget();
  const bool hadFocus = !focused || focused == this || isAncestorOf(focused);
  if (content_) content_->setEnabled(false);
  if (hadFocus && returnFocus_ && returnFocus_->isVisible() && returnFocus_->isEnabled() && !isAncestorOf(returnFocus_))
    returnFocus_->setFocus(Qt::OtherFocusReason);
  // Completed before the leave animation starts, so the outcome does not depend on the animation
  // running to its end.
  result_.complete(std::move(result));
  motion_.reverse();
}

void ModalRoute::layoutIn(const QRect& area) {
  area_ = area;
  // The geometry has to be set first, since place works from rect() and not from the area passed
  // in.
  setGeometry(area);
  place();
}

// Needs a live content_, which place checks before calling. The floor of 0 covers a plain widget
// without a layout, whose size hints are -1.
int ModalRoute::wantedHeight(int width) const {
  const int hinted = content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
  return std::max({hinted, content_->minimumHeight(), content_->minimumSizeHint().height(), 0});
}

void ModalRoute::place() {
  if (!content_) return;
  const QRect area = rect();
  const qreal t = motion_.curved();
  if (kind_ == Kind::dialog) {
    const int maxWidth = std::max(0, std::min(kDialogMaxWidth, area.width() - 2 * kDialogInsetX));
    // The lower bound shrinks with the window because std::clamp needs it no greater than the
    // upper one. In a 300 wide area maxWidth is 220, so both bounds are 220; at 500 wide the range
    // is 280 to 420.
    const int width = std::clamp(content_->sizeHint().width(), std::min(kDialogMinWidth, maxWidth), maxWidth);
    const int height = std::min(wantedHeight(width), area.height() - 2 * kDialogInsetY);
    // The dialog starts 12 pixels low and settles as t goes from 0 to 1; at t = 0.5 it is still 6
    // pixels down.
    const int rise = static_cast<int>(std::lround(12 * (1 - t)));
    content_->setGeometry((area.width() - width) / 2, (area.height() - height) / 2 + rise, width, height);
  } else {
    const int width = std::min(area.width(), kSheetMaxWidth);
    const int height = std::min(wantedHeight(width), area.height());
    // At t = 0 the sheet lies wholly below the area's bottom edge. A sheet 300 high at t = 0.25 is
    // still 225 pixels down.
    const int drop = static_cast<int>(std::lround(height * (1 - t)));
    content_->setGeometry((area.width() - width) / 2, area.height() - height + drop, width, height);
  }
}

void ModalRoute::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  const qreal t = motion_.curved();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), withAlpha(kBarrier, kBarrier.alphaF() * t));
  if (!content_) return;
  const QRectF surface = QRectF(content_->geometry());
  // This fades only the card and its shadow, as the content is a child widget that paints itself.
  // A sheet slides in instead and stays at full strength.
  p.setOpacity(kind_ == Kind::dialog ? t : 1.0);
  if (kind_ == Kind::dialog) paintShadows(p, surface, ThemeMetrics::dialogRadius, palette.floatingShadow);
  // The half pixel inset centres the one pixel hairline on whole pixels. A sheet reaches one pixel
  // past the bottom instead, so no smoothed edge shows there.
  const QPainterPath path = surfacePath(surface.adjusted(0.5, 0.5, -0.5, kind_ == Kind::sheet ? 1 : -0.5), kind_);
  if (backdrop_) backdrop_->paint(p, path);
  p.setPen(kind_ == Kind::dialog ? QPen(palette.hairline, 1) : Qt::NoPen);
  p.setBrush(backdrop_ ? withAlpha(palette.card, 0.92) : palette.card);
  p.drawPath(path);
}

// Dismissing takes a press and a release that are both outside, so a drag that starts in the
// content and ends on the barrier, such as a text selection, keeps the route open. Accepting the
// event keeps it from travelling on to the host.
void ModalRoute::mousePressEvent(QMouseEvent* event) {
  pressedOutside_ = !content_ || !content_->geometry().contains(event->position().toPoint());
  event->accept();
}

void ModalRoute::mouseReleaseEvent(QMouseEvent* event) {
  const bool outside = !content_ || !content_->geometry().contains(event->position().toPoint());
  event->accept();
  if (pressedOutside_ && outside) dismiss();
  pressedOutside_ = false;
}

void ModalRoute::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    dismiss();
    return;
  }
  OverlayEntry::keyPressEvent(event);
}

bool ModalRoute::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::LayoutRequest) place();
  return OverlayEntry::eventFilter(watched, event);
}

QCoro::Task<std::optional<QVariant>> ModalRoute::show(const QWidget* context, QWidget* content, Kind kind) {
  OverlayLayer* layer = OverlayLayer::of(context);
  if (!layer) {
    // The content was handed over with the call, so it is deleted here when no route can take it.
    delete content;
    co_return std::nullopt;
  }
  // The control that opened the sheet has the focus again once it closes.
  QPointer<QWidget> opener(QApplication::focusWidget());
  auto* route = new ModalRoute(content, kind);
  layer->insert(route);
  route->setFocus();
  // The future is taken before waiting, and the route pointer is not used after the wait, when the
  // route may already be gone.
  Future<std::optional<QVariant>> result = route->result();
  std::optional<QVariant> value = co_await result;
  if (opener && opener->isVisible() && opener->isEnabled())
    opener->setFocus(Qt::OtherFocusReason);
  co_return value;
}

}  // namespace vemba
#include "moc_modal_route.cpp"
