#pragma once

#include <QImage>

#include <array>

namespace vemba {

// Gaussian blur (three box passes) of an ARGB32 premultiplied image in place, sigma in device pixels.
void blurImage(QImage& image, qreal sigma);

// The same blur, left at the fraction of the size it ran at (a wide one runs at a quarter): the device
// pixel ratio is lowered to match, so drawn at its device-independent size (a few pixels wider and taller
// at most) it shows what blurImage would, smoothly scaled by the painter.
QImage blurredReduced(QImage image, qreal sigma);

// A picture's silhouette, blurred as blurredReduced blurs (a wide blur comes back reduced): each pixel
// becomes colours[its alpha], with `pad` transparent pixels all round. A wide blur sums the silhouette
// straight into the blocks it runs on, without a full-size padded copy.
QImage blurredCoverage(const QImage& picture, const std::array<QRgb, 256>& colours, int pad, qreal sigma);

}  // namespace vemba
