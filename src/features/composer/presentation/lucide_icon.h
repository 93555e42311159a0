#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace vemba {

// Stroke glyphs of the composer: the inner elements of a 24 × 24 stroke icon, drawn through QtSvg and
// tinted to one colour.
namespace LucideGlyphs {
inline const QString microphone = QStringLiteral(
    R"(<path d="M12 19v3"/><path d="M19 10v2a7 7 0 0 1-14 0v-2"/><rect x="9" y="2" width="6" height="13" rx="3"/>)");
inline const QString outgoingCall = QStringLiteral(
    R"(<path d="m16 8 6-6"/><path d="M22 8V2h-6"/><path d="M13.832 16.568a1 1 0 0 0 1.213-.303l.355-.465A2 2 0 0 1 17 15h3a2 2 0 0 1 2 2v3a2 2 0 0 1-2 2A18 18 0 0 1 2 4a2 2 0 0 1 2-2h3a2 2 0 0 1 2 2v3a2 2 0 0 1-.8 1.6l-.468.351a1 1 0 0 0-.292 1.233 14 14 0 0 0 6.392 6.384"/>)");
inline const QString sparkles = QStringLiteral(
    R"(<path d="M11.017 2.814a1 1 0 0 1 1.966 0l1.051 5.558a2 2 0 0 0 1.594 1.594l5.558 1.051a1 1 0 0 1 0 1.966l-5.558 1.051a2 2 0 0 0-1.594 1.594l-1.051 5.558a1 1 0 0 1-1.966 0l-1.051-5.558a2 2 0 0 0-1.594-1.594l-5.558-1.051a1 1 0 0 1 0-1.966l5.558-1.051a2 2 0 0 0 1.594-1.594z"/><path d="M20 2v4"/><path d="M22 4h-4"/><circle cx="4" cy="20" r="2"/>)");
}  // namespace LucideGlyphs

namespace LucideIcon {
// The whole SVG document: view box 0 0 24 24, no fill, black round strokes of the width ("2.0").
QString document(const QString& markup, qreal strokeWidth);
// The glyph at size × size logical pixels in the colour, for the device pixel ratio.
QPixmap pixmap(const QString& markup, qreal size, const QColor& color, qreal strokeWidth, qreal devicePixelRatio);
// Paints the glyph centred in the rect at size × size.
void paint(QPainter& painter, const QRectF& rect, const QString& markup, qreal size, const QColor& color,
           qreal strokeWidth);
}  // namespace LucideIcon

}  // namespace vemba
