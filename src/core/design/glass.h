#pragma once

#include <QImage>
#include <QRectF>

class QPainter;
class QWidget;

namespace vemba {

struct AppPalette;

// Paints a glass surface: the blurred backdrop when one is given (drawn at the rect), then the palette's
// translucent `glass` fill with a 1-wide `hairline` border, all clipped to the rounded rect.
void paintGlass(QPainter& painter, const QRectF& rect, qreal radius, const AppPalette& palette,
                const QImage& blurredBackdrop = {});

// What lies behind the widget in its window, blurred with the sigma, at the window's pixel ratio; null when
// the widget is not in a shown window. Renders the window region once, so call it when the backdrop
// changes rather than on every frame. While it renders, `isGrabbingBackdrop` is true and glass views skip
// their own painting so they do not end up in their backdrop.
QImage grabBackdrop(const QWidget* widget, qreal sigma);
bool isGrabbingBackdrop();

}  // namespace vemba
