#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "core/widgets/color_role.h"

namespace vemba {

class PaletteText;

// The pieces the payment card and the Link pay card share.
namespace payment_parts {

PaletteText* text(const QString& words, qreal size, int weight, ColorRole color, int maxLines = 0,
                  qreal letterSpacing = 0);
// The icon (15) and the small-capital caption; ink and semibold while the card waits for the user, else
// muted; `chip` (optional) closes the row.
QWidget* header(const QString& icon, const QString& caption, bool actionable, QWidget* chip);
// A label on the left and an amount on the right, 16 apart (14 pt).
QWidget* line(const QString& label, const QString& amount, bool bold, const QString& objectName,
              bool mutedLabel = true);

struct Button {
  QString label;
  QString key;
  std::function<void()> onTap;  // none: no tap action
};
// A filled and an outlined pill (44 high, 15 pt), and a small spinner after them while busy.
QWidget* buttons(Button filled, Button outlined, bool busy);
// An icon (16, muted) and the sentence beside it.
QWidget* outcomeLine(const QString& icon, const QString& sentence, const QString& objectName);
// "Tap to zoom" with a zoom-in icon on a light pill.
QWidget* zoomPill(QWidget* parent);

}  // namespace payment_parts

}  // namespace vemba
