#pragma once

// Temporary stand-ins for the design foundation (palette, fonts, icons, shadows, glass) until it
// lands; every widget here goes through these few calls so the swap is one file.

#include <QColor>
#include <QFont>
#include <QList>
#include <QMargins>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace vemba::shim {

struct Shadow {
  QColor color;
  QPointF offset;
  qreal blurRadius = 0;
  qreal spreadRadius = 0;
};

struct Palette {
  QColor background, ink, card, primary, onPrimary, secondary, onSecondary, sunken, muted, peach,
      danger, success, hairline, line, glass, focusRing, bubble, cream, clay, blue, green, lilac,
      coral, violet, deepGreen, orange;
  QList<Shadow> cardShadow, floatingShadow, liftedShadow;
  bool dark = false;
};

const Palette& lightPalette();
const Palette& darkPalette();
// The palette of the widget's window: dark when the window carries the "vembaDark" property.
const Palette& paletteOf(const QWidget* widget);
void setDark(QWidget* window, bool dark);

// DM Sans at a pixel size and weight (300..600); letter spacing in pixels.
QFont font(qreal pixelSize, int weight = 400, qreal letterSpacing = 0);
// Draws a Material icon ("bolt_outlined", "arrow_back") centred in the rectangle.
void paintIcon(QPainter& painter, const QRectF& rect, const QString& name, qreal size, const QColor& color);
// Paints box shadows of a rounded rectangle, outside and under it.
void paintShadows(QPainter& painter, const QRectF& rect, qreal radius, const QList<Shadow>& shadows);
// Room around a rectangle that its shadows reach into.
QMargins shadowRoom(const QList<Shadow>& shadows);
// The translucent glass fill with its hairline border (no backdrop blur in the stand-in).
void paintGlass(QPainter& painter, const QRectF& rect, qreal radius, const Palette& palette);

}  // namespace vemba::shim
