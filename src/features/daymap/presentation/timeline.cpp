/*
 * Draws a day's items as rows joined by one vertical rail. DayTimeline gives its base column a row
 * builder and a count, and each TimelineRow lays out a right-aligned time, a rail strip holding
 * one TimelineNode, and the title with its meta lines. The rail line is painted by the row, not by
 * the node: every row draws its own piece, and the first and last rows cut theirs at the node's
 * centre. The fixed widths, the node's position and railLine() must therefore agree.
 */
#include "features/daymap/presentation/timeline.h"

#include <QHBoxLayout>
#include <QLineF>
#include <QPainter>
#include <QVBoxLayout>

#include "core/widgets/color_role.h"
#include "core/widgets/dashed_outline.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/palette_text.h"

namespace vemba {

namespace {

constexpr int kTimeWidth = 60;
constexpr int kRailWidth = 28;
constexpr qreal kNodeCentre = 9;  // the node's centre: 4 from the top plus half of 10

// A meta line: an optional icon (12) 4 from one line of text (11).
QWidget* meta(const QString& text, const QString& icon, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  if (!icon.isEmpty()) row->addWidget(new IconGlyph(icon, role(&AppPalette::muted), 12, box), 0, Qt::AlignVCenter);
  auto* line = new PaletteText(text, {dmSans(11), role(&AppPalette::muted), 0, 1}, box);
  line->setObjectName(QStringLiteral("timeline-meta"));
  row->addWidget(line, 1);
  return box;
}

}  // namespace

// Tests the kind before the certainty, so a free stretch gets the small dot whatever certainty it
// carries.
NodeStyle nodeStyleFor(const DayItem& item) {
  if (item.kind == DayItemKind::free) return NodeStyle::free;
  switch (item.certainty) {
    case DayCertainty::flexible: return NodeStyle::hollow;
    case DayCertainty::tentative: return NodeStyle::dashed;
    // Fixed leaves the switch and takes the filled style below, the same result a value outside
    // the enum would get.
    case DayCertainty::fixed: break;
  }
  return NodeStyle::filled;
}

// Equal start and end mean a moment, which gets a single time instead of a range such as "9:05 AM
// – 9:05 AM".
QString timeLabelFor(const DayItem& item) {
  if (item.start == item.end) return clock12(item.start);
  return clock12(item.start) + QStringLiteral(" \u2013 ") + clock12(item.end);
}

TimelineNode::TimelineNode(NodeStyle style, QWidget* parent) : QWidget(parent), style_(style) {
  setFixedSize(10, 10);
  setAttribute(Qt::WA_TranslucentBackground);
}

void TimelineNode::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  const QRectF box(0, 0, 10, 10);
  switch (style_) {
    case NodeStyle::filled:
      painter.setPen(Qt::NoPen);
      painter.setBrush(p.ink);
      painter.drawEllipse(box);
      break;
    case NodeStyle::hollow:
      painter.setPen(QPen(p.ink, 1.5));
      painter.setBrush(p.background);
      // The pen is 1.5 wide and straddles the ellipse, so an inset of half that, 0.75, keeps the
      // whole stroke inside the 10 × 10 widget, where it would otherwise be clipped.
      painter.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
      break;
    case NodeStyle::dashed:
      painter.setPen(Qt::NoPen);
      // A background disc goes down first; without it the rail behind the node would show between
      // the dashes.
      painter.setBrush(p.background);
      painter.drawEllipse(box);
      DashedOutlinePainter(p.ink, 1.4, 2.2, 1.8, true).paint(painter, box);
      break;
    case NodeStyle::free:
      painter.setPen(Qt::NoPen);
      painter.setBrush(ColorFade::fade(p.muted, 0.45));
      painter.drawEllipse(QRectF(2, 2, 6, 6));
      break;
  }
}

TimelineRow::TimelineRow(const DayItem& item, bool first, bool last, QWidget* parent)
    : QWidget(parent), first_(first), last_(last) {
  setObjectName(QStringLiteral("timeline-row"));
  setAttribute(Qt::WA_TranslucentBackground);
  const bool free = item.kind == DayItemKind::free;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* time = new PaletteText(timeLabelFor(item), {dmSans(11), role(&AppPalette::muted), 1.3, 0, Qt::AlignRight}, this);
  time->setObjectName(QStringLiteral("timeline-time"));
  time->setFixedWidth(kTimeWidth);
  time->setContentsMargins(0, 2, 0, 0);
  row->addWidget(time, 0, Qt::AlignTop);
  auto* rail = new QWidget(this);
  rail->setFixedWidth(kRailWidth);
  auto* node = new TimelineNode(nodeStyleFor(item), rail);
  node->setObjectName(QStringLiteral("timeline-node"));
  // Puts the node at x = (28 - 10) / 2 = 9, so its centre is 9 + 5 = 14 into the rail, the same
  // middle that railLine() uses. The 4 from the top is counted in kNodeCentre; change them
  // together.
  node->move((kRailWidth - 10) / 2, 4);
  row->addWidget(rail);
  auto* content = new QVBoxLayout;
  // The 22 of space below the text is a margin inside the row, so it counts in height() and the
  // rail runs through it.
  content->setContentsMargins(0, 0, 0, 22);
  content->setSpacing(4);
  QString title = item.title;
  // A free stretch names its end in the title and, further down, skips the location and source
  // lines.
  if (free) title += QStringLiteral(" \u00b7 Until ") + clock12(item.end);
  auto* titleText = new PaletteText(title, {dmSans(16, 500), role(free ? &AppPalette::muted : &AppPalette::ink), 1.3, 0}, this);
  titleText->setObjectName(QStringLiteral("timeline-title"));
  content->addWidget(titleText);
  if (!free) {
    if (item.location) content->addWidget(meta(*item.location, QStringLiteral("place"), this));
    if (item.source) content->addWidget(meta(*item.source, QString(), this));
  }
  row->addLayout(content, 1);
  setAccessibleName(timeLabelFor(item) + QStringLiteral(", ") + title);
}

// For every row x = 60 + 28 / 2 = 74. In a row 80 high, a middle item gives 0 to 80, the first 9
// to 80 and the last 0 to 9; an item that is both gives 9 to 9, a line of no length.
QLineF TimelineRow::railLine() const {
  const qreal x = kTimeWidth + kRailWidth / 2.0;
  const qreal top = first_ ? kNodeCentre : 0;
  const qreal bottom = last_ ? kNodeCentre : height();
  return QLineF(x, top, x, bottom);
}

// A parent paints before its children, so the node covers the line where they cross. A lone item
// has nothing to join and draws no line.
void TimelineRow::paintEvent(QPaintEvent*) {
  if (first_ && last_) return;
  QPainter painter(this);
  painter.fillRect(QRectF(railLine().x1() - 0.5, railLine().y1(), 1, railLine().length()), AppPalette::of(this).hairline);
}

DayTimeline::DayTimeline(const QList<DayItem>& items, QWidget* parent) : VirtualColumn(parent) {
  setObjectName(QStringLiteral("day-timeline"));
  setEstimatedRowHeight(64);
  setWholeUpTo(60);  // a usual day stays whole: each row reachable at once
  // The builder captures its own copy of the list because it is kept and called after the
  // constructor's reference may be gone. First and last come from the index in the full list, not
  // from which rows exist as widgets.
  setRows([items](int i, QWidget* column) -> QWidget* {
    return new TimelineRow(items[i], i == 0, i == items.size() - 1, column);
  });
  setCount(int(items.size()));
}

}  // namespace vemba
