/*
 * Draws the pieces that present life areas: tag chips, overlapping affinity circles, the area card
 * and the two-column grid of cards. WorldGrid builds its rows on demand, and each row holds up to
 * two WorldAreaCards, which in turn contain the chips and the circles. A click on a known area's
 * card passes the area to the callback given to the grid, while a card for an unknown area is
 * disabled and faded. The chips and circles compute their own sizes, and their painting or placing
 * relies on the same measures.
 */
#include "features/profile/presentation/world_parts.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/design/icons.h"
#include "core/widgets/color_role.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/shadow_halo.h"
#include "core/widgets/soft_circle.h"
#include "features/profile/domain/world_marks.h"

namespace vemba {

namespace {

// One brand's round mark.
class BrandCircle : public QWidget {
public:
  BrandCircle(const QString& name, qreal size, QWidget* parent) : QWidget(parent), mark_(brandMark(name)), size_(size) {
    setToolTip(name);
    setAccessibleName(name);
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette& p = AppPalette::of(this);
    // The inset is half of the 1.5 pen, so the outline stays inside the widget. Drawn in the
    // card's colour, it separates circles that overlap.
    const QRectF circle = QRectF(0, 0, size_, size_).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(QPen(p.card, 1.5));
    painter.setBrush(p.secondary);
    painter.drawEllipse(circle);
    QFont font = dmSans(0.36 * size_, 500);
    painter.setFont(font);
    painter.setPen(p.ink);
    painter.setClipRect(circle);
    painter.drawText(circle, Qt::AlignCenter | Qt::TextSingleLine, mark_);
  }

private:
  QString mark_;
  qreal size_;
};

}  // namespace

WorldTagChip::WorldTagChip(const WorldTag& tag, qreal size, QWidget* parent) : QWidget(parent), tag_(tag), size_(size) {
  setObjectName(QStringLiteral("world-tag"));
  setAccessibleName(tag.label);
  setToolTip(tag.label);
  setAttribute(Qt::WA_TranslucentBackground);
  // The size hint is the greatest width: a layout may make the chip narrower, and paintEvent()
  // then elides the label, but it won't stretch the chip.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize WorldTagChip::sizeHint() const {
  const QFontMetricsF fm(dmSans(size_));
  // Two side paddings of 0.9 times the size, the icon (size + 2), a gap of 6 and the label. At
  // size 13 that is 23.4 + 15 + 6 = 44.4 plus the text. paintEvent() places things by the same
  // figures, so the two must change together.
  const qreal width = 1.8 * size_ + (size_ + 2) + 6 + fm.horizontalAdvance(tag_.label);
  const qreal height = 0.9 * size_ + std::max(size_ + 2, fm.height());
  return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

// Leaves the label a width of twice the font size, enough for a shortened text: 44.4 + 26 gives 71
// at size 13. A chip whose full width is smaller than that keeps its full width.
QSize WorldTagChip::minimumSizeHint() const {
  const QSize full = sizeHint();
  return QSize(std::min(full.width(), int(std::ceil(1.8 * size_ + size_ + 2 + 6 + 2 * size_))), full.height());
}

void WorldTagChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  const QRectF box = QRectF(rect());
  painter.setPen(Qt::NoPen);
  painter.setBrush(p.secondary);
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  const qreal iconSize = size_ + 2;
  const qreal x = 0.9 * size_;
  drawIcon(painter, QRectF(x, (box.height() - iconSize) / 2, iconSize, iconSize), tagIcon(tag_.icon), p.muted);
  const QFont font = dmSans(size_);
  painter.setFont(font);
  painter.setPen(p.muted);
  const qreal textX = x + iconSize + 6;
  // The text box ends one side padding before the edge. The lower bound of 0 keeps a very narrow
  // chip from getting a negative width.
  const QRectF textBox(textX, 0, std::max<qreal>(0, box.width() - textX - 0.9 * size_), box.height());
  painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetricsF(font).elidedText(tag_.label, Qt::ElideRight, textBox.width()));
}

// Draws a circle for at most max names and ignores the rest; a negative max counts as 0. The count
// is fixed here, and sizeHint() depends on it.
AffinityStack::AffinityStack(const QStringList& names, qreal size, int max, QWidget* parent)
    : QWidget(parent), size_(size), marks_(int(std::min<qsizetype>(names.size(), std::max(0, max)))) {
  setObjectName(QStringLiteral("affinity-stack"));
  setAttribute(Qt::WA_TranslucentBackground);
  for (int i = 0; i < marks_; ++i) {
    auto* circle = new BrandCircle(names[i], size, this);
    // Each circle starts 7 before the previous one ends, and later ones lie on top. Three marks of
    // size 28 start at 0, 21 and 42, which gives the width of 70 that sizeHint() returns.
    circle->move(int(std::round(i * (size - 7))), 0);
    circle->raise();
  }
  setFixedSize(sizeHint());
  if (marks_ == 0) hide();
}

QSize AffinityStack::sizeHint() const {
  if (marks_ == 0) return QSize(0, 0);
  return QSize(int(std::ceil((marks_ - 1) * (size_ - 7) + size_)), int(std::ceil(size_)));
}

WorldAreaCard::WorldAreaCard(const WorldArea& area, std::function<void(const WorldArea&)> onOpen, QWidget* parent)
    : QAbstractButton(parent), area_(area) {
  setObjectName(QStringLiteral("world-card-") + area.key);
  setAccessibleName(area.known() ? QStringLiteral("Open ") + area.title : area.title);
  setAttribute(Qt::WA_TranslucentBackground);
  setProperty("focusRingRadius", 28);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(0);
  column->addWidget(new SoftCircle({areaIcon(area.key), 22.0, role(&AppPalette::ink)}, 44, std::nullopt, this), 0,
                    Qt::AlignLeft);
  column->addSpacing(18);
  auto* title = new PaletteText(area.title, {dmSans(18, 500), role(&AppPalette::ink), 1.25, 1}, this);
  title->setObjectName(QStringLiteral("world-card-title"));
  column->addWidget(title);
  column->addSpacing(8);
  const QString summary = area.known() ? area.summary : QStringLiteral("Nothing yet. Tell me what you like here.");
  column->addWidget(new PaletteText(summary, {dmSans(13), role(&AppPalette::muted), 1.4, 3}, this));
  if (!area.affinity.isEmpty()) {
    column->addSpacing(12);
    column->addWidget(new AffinityStack(area.affinity, 28, 3, this), 0, Qt::AlignLeft);
  }
  // Takes up the spare height when the card is taller than its content, so the tags and arrows of
  // two cards side by side line up at the bottom.
  column->addStretch(1);
  column->addSpacing(12);
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(8);
  auto* tags = new QVBoxLayout;
  tags->setSpacing(0);
  for (qsizetype i = 0; i < std::min<qsizetype>(2, area.tags.size()); ++i) {
    if (i > 0) tags->addSpacing(6);
    tags->addWidget(new WorldTagChip(area.tags[i], 11.5, this), 0, Qt::AlignLeft);
  }
  bottom->addLayout(tags, 1);
  if (area.known()) bottom->addWidget(new IconGlyph(QStringLiteral("arrow_forward"), role(&AppPalette::ink), 18, this), 0,
                                      Qt::AlignBottom | Qt::AlignRight);
  column->addLayout(bottom);
  ShadowHalo::attach(this, 28, &AppPalette::cardShadow);
  if (area.known()) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The handler passes the card's own copy of the area, so it doesn't depend on the list the
    // card was made from. An empty callback makes the click do nothing.
    connect(this, &QAbstractButton::clicked, this, [this, onOpen = std::move(onOpen)] {
      if (onOpen) onOpen(area_);
    });
  } else {
    setFocusPolicy(Qt::NoFocus);
    setEnabled(false);
    // The effect fades the card together with its child widgets, which setting a painter's opacity
    // in paintEvent() wouldn't do.
    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0.6);
    setGraphicsEffect(fade);
  }
}

bool WorldAreaCard::hasHeightForWidth() const { return true; }

int WorldAreaCard::heightForWidth(int width) const { return layout() ? layout()->totalHeightForWidth(width) : -1; }

QSize WorldAreaCard::sizeHint() const { return layout() ? layout()->totalSizeHint() : QSize(160, 200); }

void WorldAreaCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(card, 28, 28);
  painter.fillPath(shape, p.card);
  painter.save();
  painter.setClipPath(shape);
  // The large faint icon deliberately runs 18 past the right edge and 14 above the top; the clip
  // cuts it along the rounded corner. On a card 160 wide it spans 86 to 178.
  drawIcon(painter, QRectF(width() - 92 + 18, -14, 92, 92), areaIcon(area_.key), ColorFade::fade(p.muted, 0.10));
  // The clip is lifted before the hairline is drawn, since it would cut off the outer half of the
  // stroke.
  painter.restore();
  painter.setPen(QPen(p.hairline, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(shape);
}

void WorldAreaCard::keyPressEvent(QKeyEvent* event) {
  if (isEnabled() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

WorldGrid::WorldGrid(const QList<WorldArea>& areas, std::function<void(const WorldArea&)> onOpen, QWidget* parent)
    : VirtualColumn(parent) {
  setObjectName(QStringLiteral("world-grid"));
  setEstimatedRowHeight(220);
  setWholeUpTo(30);
  // Rounds up so that an odd last area gets its own row: 5 areas make 3 rows, and the last one
  // holds only index 4.
  const int rows = int((areas.size() + 1) / 2);
  // Row r shows the areas at 2r and 2r + 1. The list, the callback and the row count are captured
  // by value, as rows can be built after the constructor has ended.
  setRows([areas, onOpen, rows](int r, QWidget* column) -> QWidget* {
    auto* row = new QWidget(column);
    auto* grid = new QGridLayout(row);
    // The 12 between rows is the rows' own margin, so each card's shadow has room inside its row.
    grid->setContentsMargins(0, r == 0 ? 0 : 6, 0, r == rows - 1 ? 0 : 6);
    grid->setSpacing(12);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (int c = 0; c < 2 && 2 * r + c < areas.size(); ++c)
      grid->addWidget(new WorldAreaCard(areas[2 * r + c], onOpen, row), 0, c);
    // An odd last area keeps the left half; the right stays empty.
    if (2 * r + 1 >= areas.size()) grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    return row;
  });
  setCount(rows);
}

}  // namespace vemba
