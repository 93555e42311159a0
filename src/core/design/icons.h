#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace vemba {

// Material icons by name. "bolt_outlined" is the ligature "bolt" of the outlined font; any other name
// ("bolt", "check_circle", "error_outline") is a ligature of the regular font. "_rounded" and "_sharp"
// names draw the regular icon, the closest shape shipped.
namespace Icons {

inline const QString regularFamily = QStringLiteral("Material Icons");
inline const QString outlinedFamily = QStringLiteral("Material Icons Outlined");

// Registers the embedded icon fonts (once; later calls do nothing). Everything that draws or measures an
// icon calls it first, so start-up need not pay for the fonts before its first frame.
void loadFonts();
// For a screen that draws icons in its first frame, before it measures its text: a font registered
// empties Qt's font cache, so registered at the first icon drawn, every font engine and text layout made
// while building the screen would be made again in that paint. The icons an earlier start of this build
// drew are kept (KeptPictures) and drawn without their font: then nothing is registered (an icon that was
// not kept registers the fonts as it is drawn).
void loadFontsBeforeFirstFrame();

// The font and ligature that draw the icon at the size (in logical pixels).
QFont fontFor(const QString& name, qreal size);
QString ligatureFor(const QString& name);
// Whether the icon fonts know the name (it shapes to a single glyph). The answer is the same at every
// size; asked at the size about to be drawn, the check makes no font engine that the drawing does not use.
bool exists(const QString& name, qreal size = 24);

}  // namespace Icons

// Draws the icon centred in the rect, as large as the rect's smaller side. An unknown name draws nothing.
// Icons repeat on a page and shaping a ligature costs far more than copying its pixels, so each icon
// is rendered once per size, colour and scale.
void drawIcon(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);
// The icon as a pixmap (device pixel ratio as given) and as a QIcon for buttons and menus.
QPixmap iconPixmap(const QString& name, qreal size, const QColor& color, qreal devicePixelRatio = 2);
QIcon makeIcon(const QString& name, qreal size, const QColor& color);

}  // namespace vemba
