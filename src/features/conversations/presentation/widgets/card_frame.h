#pragma once

#include <QVBoxLayout>
#include <QWidget>

#include "core/widgets/color_role.h"
#include "core/widgets/pill_button.h"
#include "core/widgets/row_sizing.h"

namespace vemba {

class PaletteText;

// The pieces every card view is built from.

// Gives `widget` a height that follows its width.
void cardHeightForWidth(QWidget* widget, QSizePolicy::Policy horizontal = QSizePolicy::Expanding);

// The rounded card surface: card colour, a border in the given role.
class CardFrame : public QWidget {
public:
  explicit CardFrame(ColorRole border, QWidget* parent = nullptr);
  QVBoxLayout* column() const { return column_; }
  int heightForWidth(int width) const override { return layoutHeightFor(column_, width); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  ColorRole border_;
  QVBoxLayout* column_;
};

// A card's text at a size, weight and colour; at most `maxLines` lines (0: any).
PaletteText* cardText(const QString& words, qreal size, int weight, ColorRole color, int maxLines = 0,
                      qreal height = 1.4);
// A card's pill: 42 high, 14 px text, an optional icon.
PillOptions cardPill(QString icon = {}, bool expand = false);
// A row with `left` taking the room and `right` (optional) at its end.
QWidget* cardHeaderRow(QWidget* left, QWidget* right);

}  // namespace vemba
