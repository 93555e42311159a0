#pragma once

#include <QFont>
#include <QMargins>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

#include "core/design/box_shadow.h"

class QColor;
class QPainter;

namespace vemba {

// DM Sans at a pixel size and weight (through the theme's text style).
QFont dmSans(qreal size, int weight = 400, qreal letterSpacing = 0);

// Paints what `paint` draws (in logical coordinates over `size`) through a cache of device-resolution
// images under `key`: lists repeat the same surfaces, and copying pixels is much cheaper than
// rasterising rounded paths and shadows on every frame. The key must name everything the drawing
// depends on except the size and scale, which are added here.
void drawCachedSurface(QPainter& painter, const QString& key, const QSize& size,
                       const std::function<void(QPainter&)>& paint);

// A rounded box filled with `fill` inside a `width`-wide `border`, covering the rect (the line sits inside).
void paintOutlinedBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border,
                      qreal width = 1);

// How far each side of a box its shadows visibly reach (about one and a half sigma), for widgets
// that keep room for their shadow inside their own bounds.
QMargins shadowMargins(const ShadowList& shadows);

}  // namespace vemba
