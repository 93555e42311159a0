/*
 * Lays out the thread screen and draws two small pills, the jump button and the reconnecting hint.
 * ThreadFrame stacks the top bar, a host area and the bottom bar in a column; inside the host
 * there is no layout, so placeOverlays sets the geometry of the body, the edge fades and the
 * overlays by hand. An event filter on the host and on each overlay runs it again when sizes
 * change. Both pills work out their own size from the label's font, and their painting relies on
 * the same measures.
 */
#include "features/conversations/presentation/thread/thread_frame.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/curves.h"
#include "core/navigation/menu_visibility.h"
#include "core/text/time_labels.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/back_circle.h"
#include "core/widgets/color_role.h"
#include "core/widgets/mascot_orb.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/domain/intent_labels.h"
#include "features/conversations/presentation/widgets/assistant_thinking.h"
#include "features/conversations/presentation/widgets/round_icon_button.h"
#include "features/tasks/domain/task_texts.h"

namespace vemba {

namespace {

// A fade from the page background into the body (or back), over one edge; it takes no input.
class EdgeFade : public QWidget {
public:
  EdgeFade(bool fromTop, QWidget* parent) : QWidget(parent), fromTop_(fromTop) {
    // The fades lie over the body's edges; without this they would take clicks meant for the
    // messages below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor solid = AppPalette::of(this).background;
    // The same colour at alpha 0, so only the opacity changes along the gradient.
    QColor clear = solid;
    clear.setAlpha(0);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, fromTop_ ? solid : clear);
    g.setColorAt(1, fromTop_ ? clear : solid);
    p.fillRect(rect(), g);
  }

private:
  bool fromTop_;
};

}  // namespace

// ThreadFrame

ThreadFrame::ThreadFrame(QWidget* top, QWidget* body, QWidget* bottom, QWidget* parent)
    : QWidget(parent), host_(new QWidget(this)), body_(body) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (top) column->addWidget(top);
  // The only stretch in the column: the host takes whatever height the two bars leave.
  column->addWidget(host_, 1);
  if (bottom) column->addWidget(bottom);
  // Read from the top: the bar above the messages comes before them for assistive tools.
  if (top) top->stackUnder(host_);
  body_->setParent(host_);
  topFade_ = new EdgeFade(true, host_);
  topFade_->setObjectName(QStringLiteral("thread-top-fade"));
  bottomFade_ = new EdgeFade(false, host_);
  bottomFade_->setObjectName(QStringLiteral("thread-fade"));
  // The host's first resize puts the body and the fades in place; nothing is placed before it.
  host_->installEventFilter(this);
}

// Reparents the overlay into the host and keeps it centred across, `distance` pixels from the top,
// or from the bottom when `edge` has AlignBottom. Later overlays lie above earlier ones.
void ThreadFrame::addOverlay(QWidget* overlay, Qt::Alignment edge, int distance) {
  overlay->setParent(host_);
  overlays_.append({overlay, edge, distance});
  overlay->installEventFilter(this);
  placeOverlays();
}

void ThreadFrame::setFadesShown(bool shown) {
  topFade_->setVisible(shown);
  bottomFade_->setVisible(shown);
}

void ThreadFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), AppPalette::of(this).background);
}

bool ThreadFrame::eventFilter(QObject* watched, QEvent* event) {
  // The host matters when it is resized; an overlay when its inner layout changes or it appears,
  // since its size hint may differ by then. The event itself is always passed on.
  if ((watched == host_ && event->type() == QEvent::Resize) ||
      (watched != host_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)))
    placeOverlays();
  return QWidget::eventFilter(watched, event);
}

// The order of the raise calls is the stacking order: body, fades, then overlays. An overlay
// raised before the fades would be painted over by them near the edges.
void ThreadFrame::placeOverlays() {
  const QRect r = host_->rect();
  body_->setGeometry(r);
  topFade_->setGeometry(0, 0, r.width(), kTopFade);
  bottomFade_->setGeometry(0, r.height() - kBottomFade, r.width(), kBottomFade);
  topFade_->raise();
  bottomFade_->raise();
  for (const Overlay& o : overlays_) {
    if (!o.widget) continue;
    // Never larger than the host: a hint 300 wide in a host of 200 becomes 200, at x 0.
    const QSize size = o.widget->sizeHint().boundedTo(r.size());
    const int x = (r.width() - size.width()) / 2;
    // From the bottom, the distance runs to the overlay's lower edge: a host 600 high, distance 12
    // and height 32 give y 556.
    const int y = o.edge & Qt::AlignBottom ? r.height() - o.distance - size.height() : o.distance;
    o.widget->setGeometry(x, y, size.width(), size.height());
    o.widget->raise();
  }
}

// JumpToLatestButton

JumpToLatestButton::JumpToLatestButton(std::function<void()> onTap, QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("jump-to-latest"));
  setText(QStringLiteral("Jump to latest"));
  setCursor(Qt::PointingHandCursor);
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
}

QSize JumpToLatestButton::sizeHint() const {
  const QFontMetrics fm(dmSans(12, 500));
  // Across: padding 16, arrow 14, gap 6, label, padding 16. paintEvent repeats these numbers, with
  // the arrow's middle at 16 + 7 and the label from 36, so change them together.
  return QSize(16 + 14 + 6 + fm.horizontalAdvance(text()) + 16, 8 + std::max(14, fm.height()) + 8);
}

void JumpToLatestButton::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Inset by half a pixel so the one-pixel outline, centred on its path, is not cut off at the
  // widget's edge.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(palette.hairline, 1));
  p.setBrush(palette.card);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  // The glass colour goes over the card fill; the pen is still set, so this pass strokes the
  // outline again.
  p.setBrush(palette.glass);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  // A downward arrow, then the label.
  QPen pen(palette.primary, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  const qreal cx = 16 + 7;
  const qreal cy = height() / 2.0;
  p.drawLine(QPointF(cx, cy - 5), QPointF(cx, cy + 5));
  p.drawLine(QPointF(cx - 4, cy + 1), QPointF(cx, cy + 5));
  p.drawLine(QPointF(cx + 4, cy + 1), QPointF(cx, cy + 5));
  p.setFont(dmSans(12, 500));
  p.drawText(QRectF(16 + 14 + 6, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ReconnectingHint

ReconnectingHint::ReconnectingHint(QWidget* parent)
    : QWidget(parent), fade_(new AnimationController(Duration(kFadeMs), this)) {
  setObjectName(QStringLiteral("reconnecting-hint"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(QStringLiteral("Reconnecting…"));
  fade_->setCurve(&Curves::easeOut);
  connect(fade_, &AnimationController::valueChanged, this, [this] {
    // Hides the widget once a fade-out reaches 0. Until then it must stay visible, or the fade
    // would not be seen.
    setVisible(fade_->value() > 0);
    update();
  });
  QWidget::hide();
}

void ReconnectingHint::setShown(bool shown) {
  // A repeated call leaves a running fade alone.
  if (shown == shown_) return;
  shown_ = shown;
  if (shown) {
    QWidget::show();
    fade_->forward();
  } else {
    // No hide here: the valueChanged handler does it at the end of the fade.
    fade_->reverse();
  }
}

QSize ReconnectingHint::sizeHint() const {
  const QFontMetrics fm(dmSans(12, 500));
  // The 28 added to the text leaves 14 on each side, as paintEvent centres the label.
  return QSize(fm.horizontalAdvance(QStringLiteral("Reconnecting…")) + 28, 28);
}

void ReconnectingHint::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter p(this);
  // Set before any drawing, so fill, outline and label all fade together.
  p.setOpacity(fade_->curved());
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(palette.hairline, 1));
  p.setBrush(palette.card);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  p.setPen(palette.muted);
  p.setFont(dmSans(12, 500));
  p.drawText(r, Qt::AlignCenter, QStringLiteral("Reconnecting…"));
}

}  // namespace vemba
#include "moc_thread_frame.cpp"
