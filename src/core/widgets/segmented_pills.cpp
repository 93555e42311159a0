/*
 * Paints equal segments on a rounded track, with a raised card under the selected one and optional
 * count badges. Clicks and keys only report an index through onSelect_; the selection itself moves
 * when setSelectedIndex is called, which also starts the fade between cards. Painting, hit testing
 * and the optional keyboard tabs all take their geometry from segmentRect, so they stay aligned.
 * The tabs are described again whenever the selection or the counts change.
 */
#include "core/widgets/segmented_pills.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "core/design/app_palette.h"
#include "core/design/shadow_painter.h"
#include "core/ui/accessibility.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/widget_paint.h"

namespace vemba {
namespace {
constexpr qreal kTrackPad = 4;
constexpr qreal kSegmentPadY = 9;
constexpr qreal kBadgeGap = 6;

QFont labelFont(bool selected) { return dmSans(14, selected ? 500 : 400); }
QFont badgeFont() { return dmSans(12, 500); }

// A segment as the keyboard and assistive technology meet it; the pills paint it.
class SegmentTab : public QAbstractButton {
public:
  SegmentTab(std::function<void(int)> step, QWidget* parent) : QAbstractButton(parent), step_(std::move(step)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setProperty("focusRingRadius", 999);
  }

protected:
  // Left empty so that the button covers nothing of the segment painted beneath it.
  void paintEvent(QPaintEvent*) override {}
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
      event->accept();
      step_(event->key() == Qt::Key_Left ? -1 : 1);
      return;
    }
    // Return and Enter click at once; the remaining keys, Space among them, are left to the base
    // class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      event->accept();
      click();
      return;
    }
    QAbstractButton::keyPressEvent(event);
  }

private:
  std::function<void(int)> step_;
};
}  // namespace

SegmentedPills::SegmentedPills(QStringList labels, int selectedIndex, std::function<void(int)> onSelect,
                               QList<int> counts, QWidget* parent)
    : QWidget(parent),
      labels_(std::move(labels)),
      selected_(selectedIndex),
      onSelect_(std::move(onSelect)),
      counts_(std::move(counts)),
      fade_(new AnimationController(Duration(kFadeMs), this)) {
  // Moves each card from its height at the start of the fade towards 1 if selected, else 0. At t
  // 0.25 a card leaving from 1 stands at 0.75 and one arriving from 0 at 0.25.
  connect(fade_, &AnimationController::valueChanged, this, [this](qreal t) {
    for (qsizetype i = 0; i < raised_.size(); ++i) {
      const qreal target = i == selected_ ? 1 : 0;
      raised_[i] = from_[i] + (target - from_[i]) * t;
    }
    update();
  });
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  for (qsizetype i = 0; i < labels_.size(); ++i) raised_.append(i == selected_ ? 1 : 0);
  from_ = raised_;
}

void SegmentedPills::setSelectedIndex(int index) {
  if (index == selected_) return;
  selected_ = index;
  // Must come before the controller is reset: at t 0 the handler copies from_ into raised_, so
  // stale start values would make the cards jump when a running fade is interrupted.
  from_ = raised_;
  fade_->setValue(0);
  fade_->forward();
  describeTabs();
  update();
}

void SegmentedPills::setCounts(QList<int> counts) {
  if (counts == counts_) return;
  counts_ = std::move(counts);
  describeTabs();
  updateGeometry();
  update();
}

void SegmentedPills::enableKeyboardTabs() {
  // A second call would lay another set of tabs over the first.
  if (!tabs_.isEmpty()) return;
  for (int i = 0; i < labels_.size(); ++i) {
    auto* tab = new SegmentTab(
        [this, i](int delta) {
          const int next = i + delta;
          // Steps stop at the ends and do not wrap: Left on the first tab does nothing.
          if (next < 0 || next >= tabs_.size()) return;
          tabs_[next]->setFocus(Qt::TabFocusReason);
          if (onSelect_) onSelect_(next);
        },
        this);
    connect(tab, &QAbstractButton::clicked, this, [this, i] {
      if (onSelect_) onSelect_(i);
    });
    tabs_.append(tab);
  }
  describeTabs();
  // New tabs have no place yet. The null event makes resizeEvent skip the base class and only set
  // their geometry.
  resizeEvent(nullptr);
}

QAbstractButton* SegmentedPills::tab(int index) const { return index >= 0 && index < tabs_.size() ? tabs_[index] : nullptr; }

void SegmentedPills::describeTabs() {
  for (int i = 0; i < tabs_.size(); ++i) {
    // A label "Inbox" with a count of 3 is announced as "Inbox, 3".
    const QString name = showsBadge(i) ? labels_[i] + QStringLiteral(", ") + QString::number(counts_[i]) : labels_[i];
    setAccessibleRole(tabs_[i], QAccessible::PageTab, name);
    setAccessibleChecked(tabs_[i], i == selected_);
  }
}

void SegmentedPills::resizeEvent(QResizeEvent* event) {
  if (event) QWidget::resizeEvent(event);
  for (int i = 0; i < tabs_.size(); ++i) tabs_[i]->setGeometry(segmentRect(i).toAlignedRect());
}

// The counts may be fewer than the labels; a missing, zero or negative count shows no badge.
// Callers rely on this check before they read counts_[i].
bool SegmentedPills::showsBadge(int index) const { return index >= 0 && index < counts_.size() && counts_[index] > 0; }

QSize SegmentedPills::sizeHint() const {
  qreal widest = 0;
  for (qsizetype i = 0; i < labels_.size(); ++i) {
    // Measured in the selected weight whatever the state, so the hint does not change with the
    // selection.
    qreal w = QFontMetricsF(labelFont(true)).horizontalAdvance(labels_[i]);
    if (showsBadge(int(i)))
      w += kBadgeGap + 14 + QFontMetricsF(badgeFont()).horizontalAdvance(QString::number(counts_[i]));
    widest = qMax(widest, w + 24);
  }
  const qreal h = QFontMetricsF(labelFont(true)).height() + 2 * kSegmentPadY + 2 * kTrackPad;
  // Segments share one width, so the widest sets them all: three labels, the widest needing 100,
  // ask for 308 with the track padding.
  return QSize(qCeil(widest * labels_.size() + 2 * kTrackPad), qCeil(h));
}

// Splits the track inside its padding evenly: at a width of 308 with three labels each gets 100,
// and the second starts at 104.
QRectF SegmentedPills::segmentRect(int index) const {
  const QRectF track = QRectF(rect()).adjusted(kTrackPad, kTrackPad, -kTrackPad, -kTrackPad);
  const qreal w = labels_.isEmpty() ? 0 : track.width() / labels_.size();
  return QRectF(track.left() + index * w, track.top(), w, track.height());
}

int SegmentedPills::segmentAt(const QPointF& point) const {
  for (int i = 0; i < labels_.size(); ++i)
    if (segmentRect(i).adjusted(0, -kTrackPad, 0, kTrackPad).contains(point)) return i;
  return -1;
}

void SegmentedPills::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton ? segmentAt(event->position()) : -1;
}

void SegmentedPills::mouseReleaseEvent(QMouseEvent* event) {
  const int at = segmentAt(event->position());
  // Press and release must fall in the same segment, so dragging off cancels the click. Other
  // buttons store -1 on press, which no valid segment matches.
  if (at >= 0 && at == pressed_ && onSelect_) onSelect_(at);
  pressed_ = -1;
}

void SegmentedPills::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& p = AppPalette::of(this);
  painter.setPen(Qt::NoPen);
  painter.setBrush(p.secondary);
  painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);

  for (int i = 0; i < labels_.size(); ++i) {
    const QRectF seg = segmentRect(i);
    const qreal r = seg.height() / 2;
    const qreal raised = raised_.value(i);
    if (raised > 0) {
      // A copy, so fading the shadows leaves the palette's own list as it was.
      ShadowList shadows = p.cardShadow;
      for (auto& s : shadows) s.color.setAlphaF(s.color.alphaF() * raised);
      paintShadows(painter, seg, r, shadows);
      QColor card = p.card;
      card.setAlphaF(raised);
      painter.setPen(Qt::NoPen);
      painter.setBrush(card);
      painter.drawRoundedRect(seg, r, r);
    }
    // Font weight and text colour switch at once; only the card and its shadow fade.
    const bool selected = i == selected_;
    const QFont font = labelFont(selected);
    const QFontMetricsF fm(font);
    const bool badge = showsBadge(i);
    const QString count = badge ? QString::number(counts_[i]) : QString();
    const QFontMetricsF bm(badgeFont());
    const qreal badgeWidth = badge ? bm.horizontalAdvance(count) + 14 : 0;
    // Keeps 16 free, plus the badge and its gap: a segment of 100 with a badge of 21 leaves 57 for
    // the label, which is then elided.
    const qreal room = seg.width() - 16 - (badge ? badgeWidth + kBadgeGap : 0);
    const QString label = fm.elidedText(labels_[i], Qt::ElideRight, qMax<qreal>(0, room));
    const qreal total = fm.horizontalAdvance(label) + (badge ? kBadgeGap + badgeWidth : 0);
    // Label and badge are centred together as one group.
    qreal x = seg.center().x() - total / 2;
    const qreal baseline = seg.center().y() + (fm.ascent() - fm.descent()) / 2;
    painter.setFont(font);
    painter.setPen(selected ? p.ink : p.muted);
    painter.drawText(QPointF(x, baseline), label);
    if (badge) {
      x += fm.horizontalAdvance(label) + kBadgeGap;
      const qreal bh = bm.height() + 2;
      const QRectF pill(x, seg.center().y() - bh / 2, badgeWidth, bh);
      QColor fill = p.blue;
      fill.setAlphaF(0.45);
      painter.setPen(Qt::NoPen);
      painter.setBrush(fill);
      painter.drawRoundedRect(pill, bh / 2, bh / 2);
      painter.setFont(badgeFont());
      painter.setPen(p.ink);
      painter.drawText(pill, Qt::AlignCenter, count);
    }
  }
}

}  // namespace vemba
#include "moc_segmented_pills.cpp"
