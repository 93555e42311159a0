#pragma once

#include <QImage>

namespace vemba {

// Gaussian blur (three box passes) of an ARGB32 premultiplied image in place, sigma in device pixels.
void blurImage(QImage& image, qreal sigma);

}  // namespace vemba
