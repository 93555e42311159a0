/*
 * Produces and paints frosted surfaces. One function renders the window around a widget into an
 * image, blurs it and cuts out the widget's area; the other draws such an image under a tint and
 * border. A file-wide flag is up only during that render, so views painted by it can tell.
 */
#include "core/design/glass.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/blur.h"

namespace vemba {

namespace {
bool gGrabbing = false;
}  // namespace

bool isGrabbingBackdrop() { return gGrabbing; }

void paintGlass(QPainter& painter, const QRectF& rect, qreal radius, const AppPalette& palette,
                const QImage& blurredBackdrop) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(rect, radius, radius);
  if (!blurredBackdrop.isNull()) {
    painter.save();
    // Intersecting keeps whatever clip the caller had already set.
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.drawImage(rect, blurredBackdrop);
    painter.restore();
  }
  painter.setPen(QPen(palette.hairline, 1));
  painter.setBrush(palette.glass);
  // The half-pixel inset keeps the 1-wide stroke, centred on its path, inside the rect.
  painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  painter.restore();
}

QImage grabBackdrop(const QWidget* widget, qreal sigma) {
  // The flag also stops a nested grab from a view painted during the render.
  if (!widget || gGrabbing || !widget->isVisible()) return {};
  QWidget* window = widget->window();
  if (!window || window == widget) return {};
  const qreal ratio = window->devicePixelRatioF();
  // Take in the blur's reach so the edges are blurred from real content, then cut it away.
  const int margin = static_cast<int>(std::ceil(sigma * 2));
  const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
  const QRect source = inWindow.adjusted(-margin, -margin, margin, margin).intersected(window->rect());
  if (source.isEmpty()) return {};
  QImage image(source.size() * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  gGrabbing = true;
  window->render(&image, QPoint(), QRegion(source), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  gGrabbing = false;
  // The image is in device pixels, so a sigma of 20 at ratio 2 becomes 40.
  blurImage(image, sigma * ratio);
  image.setDevicePixelRatio(ratio);
  // Measured from the clipped source, not the margin: with margin 40 and ratio 2, a widget at x 10
  // has its source start at 0 and its cut at 20.
  const QRect cut((inWindow.topLeft() - source.topLeft()) * ratio, inWindow.size() * ratio);
  QImage result = image.copy(cut);
  result.setDevicePixelRatio(ratio);
  return result;
}

}  // namespace vemba
