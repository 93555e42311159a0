#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace vemba {

// Renders the SVG brand pictures at device resolution, optionally filled with one colour
// (the picture's shape in that colour), and keeps recent renders so repaints stay cheap.
class BrandPicture {
public:
  // Device pixels per logical pixel of what the painter paints on (also when a widget is
  // rendered into a high-resolution image).
  static qreal deviceScale(const QPainter& painter);
  // Natural aspect ratio (width / height) of a picture; 1 when it cannot be read.
  static qreal aspect(const QString& path);
  // The picture at `height` logical pixels, rendered for `devicePixelRatio`.
  static QImage render(const QString& path, qreal height, qreal devicePixelRatio,
                       std::optional<QColor> tint = std::nullopt);
  // The same picture, drawn with a renderer of its own and kept nowhere: safe on any thread.
  static QImage renderApart(const QString& path, qreal height, qreal devicePixelRatio,
                            std::optional<QColor> tint = std::nullopt);
  // Keeps a picture drawn apart, so that render() answers with it.
  static void keep(const QString& path, qreal height, qreal devicePixelRatio, std::optional<QColor> tint,
                   const QImage& image);
  // A copy of the image filled with `color`, blurred with a Gaussian of `sigma` device pixels,
  // with room for the blur around it (the room is returned in `padding`, in the image's device pixels).
  // A wide blur comes back at a fraction of the size with its device pixel ratio lowered to match: draw
  // it at its device-independent size.
  static QImage blurredSilhouette(const QImage& image, const QColor& color, qreal sigma, int* padding);
};

}  // namespace vemba
