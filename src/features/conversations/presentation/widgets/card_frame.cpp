/*
 * Supplies the shared surface, text, pill options and header row from which card views are put
 * together. Callers fill CardFrame through column(), and its height for a width comes from that
 * same layout. The helpers return widgets without a parent, so the caller must add them to a
 * layout or otherwise own them.
 */
#include "features/conversations/presentation/widgets/card_frame.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include "core/design/app_palette.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

namespace {

constexpr qreal kCardRadius = 20;

}  // namespace

// Replaces the whole size policy, so a policy set earlier is lost. It only announces that the
// height depends on the width; the widget's layout or its heightForWidth has to give the value.
void cardHeightForWidth(QWidget* widget, QSizePolicy::Policy horizontal) {
  QSizePolicy policy(horizontal, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  widget->setSizePolicy(policy);
}

CardFrame::CardFrame(ColorRole border, QWidget* parent) : QWidget(parent), border_(std::move(border)) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(18, 16, 18, 16);
  column_->setSpacing(10);
  cardHeightForWidth(this);
}

void CardFrame::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Inset by half the 1.5 pixel pen, so the stroke covers 0 to 1.5 from the edge and is not
  // clipped.
  const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  QPainterPath path;
  path.addRoundedRect(box, kCardRadius, kCardRadius);
  painter.fillPath(path, palette.card);
  painter.setPen(QPen(border_(palette), 1.5));
  painter.drawPath(path);
}

PaletteText* cardText(const QString& words, qreal size, int weight, ColorRole color, int maxLines, qreal height) {
  auto* label = new PaletteText(words, PaletteText::Style{dmSans(size, weight), std::move(color), height, maxLines});
  // One line is as tall at every width.
  if (maxLines != 1) cardHeightForWidth(label);
  return label;
}

PillOptions cardPill(QString icon, bool expand) {
  PillOptions options;
  options.icon = std::move(icon);
  options.expand = expand;
  options.height = 42;
  options.fontSize = 14;
  options.padding = QMargins(18, 0, 18, 0);
  return options;
}

QWidget* cardHeaderRow(QWidget* left, QWidget* right) {
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(left, 1, Qt::AlignVCenter);
  // Without a right widget the left one takes the full row.
  if (right) layout->addWidget(right, 0, Qt::AlignVCenter);
  return row;
}

}  // namespace vemba
