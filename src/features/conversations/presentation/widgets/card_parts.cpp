/*
 * Draws the status chip and the label and value rows of a card, and decides how an answer may be
 * shown. Both widgets settle their content at construction: the chip keeps its label and tone, and
 * the row chooses between two layouts by the value alone, not by the width it gets later.
 */
#include "features/conversations/presentation/widgets/card_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include "core/design/app_palette.h"
#include "core/text/readable_text.h"
#include "core/widgets/draft_scroll.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/row_sizing.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/presentation/widgets/card_frame.h"

namespace vemba {

namespace {

// A fixed number of dots, so the mask does not give away the length of the answer.
const QString kSecretShown = QStringLiteral("••••••");

ColorRole chipColor(ChipTone tone) {
  switch (tone) {
    case ChipTone::green: return role(&AppPalette::green);
    case ChipTone::softFill: return role(&AppPalette::sunken);
    case ChipTone::clay: return role(&AppPalette::clay);
    case ChipTone::danger: return role(&AppPalette::danger);
  }
  // Reached only by a value outside the listed tones, which falls back to the soft fill.
  return role(&AppPalette::sunken);
}

}  // namespace

QString shownAnswer(const MessageCard& card) {
  // Blank is tested before secrecy, so a secret card without an answer shows nothing rather than a
  // mask. An answer of " 42 " gives "42", or the dots when the card is secret.
  const QString answer = card.answer.value_or(QString()).trimmed();
  if (answer.isEmpty()) return QString();
  return card.secret ? kSecretShown : answer;
}

// ---- CardStatusChip

CardStatusChip::CardStatusChip(const MessageCard& card, std::optional<CardChip> replacement, QWidget* parent)
    : QWidget(parent), chip_(replacement ? *replacement : cardStatusChip(card)) {
  setObjectName(QStringLiteral("card-status-chip"));
  setAccessibleName(chip_.label);
}

QSize CardStatusChip::sizeHint() const {
  // Leaves 10 pixels on each side of the label, measured in the font paintEvent uses.
  return QSize(QFontMetrics(dmSans(12, 500)).horizontalAdvance(chip_.label) + 20, 24);
}

void CardStatusChip::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = chipColor(chip_.tone)(palette);
  // Scales the colour's own alpha instead of replacing it: an opaque tone ends at 0.35, a half
  // transparent one at 0.175.
  fill.setAlphaF(fill.alphaF() * 0.35);
  QPainterPath path;
  // Half the height as radius gives round ends, 12 at the hinted height of 24.
  path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  painter.fillPath(path, fill);
  painter.setPen(palette.ink);
  painter.setFont(dmSans(12, 500));
  painter.drawText(rect(), Qt::AlignCenter, chip_.label);
}

// ---- CardRow

CardRow::CardRow(QString label, QString value, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), value_(std::move(value)), stacked_(!fitsBesideLabel(value_)) {
  // stacked_ is worked out from the member value_, because the parameter has already been moved
  // from; value_ must therefore stay declared before stacked_.
  setObjectName(QStringLiteral("card-row"));
  cardHeightForWidth(this);
  if (!stacked_) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The label has no stretch, so the value takes the remaining width and sits at its right edge.
    row->addWidget(cardText(label_, 14, 400, role(&AppPalette::muted), 1), 0);
    auto* shown =
        new PaletteText(value_, PaletteText::Style{dmSans(14, 500), role(&AppPalette::ink), 1.4, 1, Qt::AlignRight});
    shown->setObjectName(QStringLiteral("card-row-value"));
    row->addWidget(shown, 1);
    return;
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(cardText(label_, 13, 400, role(&AppPalette::muted), 1));
  auto* shown = cardText(value_, 14, 400, role(&AppPalette::ink));
  shown->setObjectName(QStringLiteral("card-row-value"));
  // The wrapped value may be any length, so the scroll area caps what it adds to the card's
  // height.
  auto* scroll = new DraftScroll(shown, 240);
  scroll->setAccessibleName(label_);
  column->addWidget(scroll);
}

int CardRow::heightForWidth(int width) const { return layoutHeightFor(layout(), width); }

}  // namespace vemba
#include "moc_card_parts.cpp"
