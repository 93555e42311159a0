#pragma once

#include <QImage>

namespace vemba {

// Gaussian blur (three box passes) of an ARGB32 premultiplied image in place, sigma in device pixels.
void blurImage(QImage& image, qreal sigma);

// The same blur, left at the fraction of the size it ran at (a wide one runs at a quarter): the device
// pixel ratio is lowered to match, so drawn at its device-independent size (a few pixels wider and taller
// at most) it shows what blurImage would, smoothly scaled by the painter.
QImage blurredReduced(QImage image, qreal sigma);

// The block size (in pixels, each way) that blurredReduced averages an image down by for this sigma; 1 when
// it blurs at full size.
int blurReduction(qreal sigma);

// The rest of blurredReduced for a picture its caller has already averaged down by `factor` (blocks of
// factor × factor pixels, what lies past the edges counted as transparent), with its device pixel ratio
// already lowered to match.
QImage blurredAveraged(QImage small, qreal sigma, int factor);

}  // namespace vemba
