#include "core/design/blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vemba {

namespace {

// Widths of three box blurs whose sequence approximates a Gaussian of the sigma.
std::array<int, 3> boxesFor(qreal sigma) {
  const qreal ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const qreal m = std::round((12 * sigma * sigma - 3 * lower * lower - 4 * 3 * lower - 3 * 3) / (-4 * lower - 4));
  std::array<int, 3> sizes{};
  for (int i = 0; i < 3; ++i) sizes[i] = i < m ? lower : upper;
  return sizes;
}

// One box pass along rows (stride 1) or columns, channel by channel, with transparent edges.
void boxPass(const quint32* src, quint32* dst, int length, int lines, int step, int lineStep, int radius) {
  const int width = 2 * radius + 1;
  // Sums stay below 256 * width, where a multiply by the rounded-up reciprocal divides exactly. Rounded to
  // the nearest level: flooring six passes in a row would darken and shrink a wide glow.
  const quint64 reciprocal = ((quint64{1} << 32) + static_cast<quint64>(width) - 1) / static_cast<quint64>(width);
  const int half = width / 2;
  auto divide = [reciprocal, half](int sum) {
    return static_cast<quint32>((static_cast<quint64>(sum + half) * reciprocal) >> 32);
  };
  for (int line = 0; line < lines; ++line) {
    const quint32* in = src + static_cast<qsizetype>(line) * lineStep;
    quint32* out = dst + static_cast<qsizetype>(line) * lineStep;
    int sum[4] = {0, 0, 0, 0};
    auto add = [&](int index, int sign) {
      if (index < 0 || index >= length) return;
      const quint32 px = in[static_cast<qsizetype>(index) * step];
      sum[0] += sign * static_cast<int>(px & 0xff);
      sum[1] += sign * static_cast<int>((px >> 8) & 0xff);
      sum[2] += sign * static_cast<int>((px >> 16) & 0xff);
      sum[3] += sign * static_cast<int>((px >> 24) & 0xff);
    };
    for (int i = -radius; i < radius; ++i) add(i, 1);
    for (int i = 0; i < length; ++i) {
      add(i + radius, 1);
      const quint32 c0 = divide(sum[0]);
      const quint32 c1 = divide(sum[1]);
      const quint32 c2 = divide(sum[2]);
      const quint32 c3 = divide(sum[3]);
      out[static_cast<qsizetype>(i) * step] = c0 | (c1 << 8) | (c2 << 16) | (c3 << 24);
      add(i - radius, -1);
    }
  }
}

void blurInPlace(QImage& image, qreal sigma) {
  const int w = image.width();
  const int h = image.height();
  const int stride = static_cast<int>(image.bytesPerLine() / 4);
  auto* pixels = reinterpret_cast<quint32*>(image.bits());
  std::vector<quint32> scratch(static_cast<size_t>(stride) * h);
  for (int box : boxesFor(sigma)) {
    const int radius = (box - 1) / 2;
    if (radius <= 0) continue;
    boxPass(pixels, scratch.data(), w, h, 1, stride, radius);
    boxPass(scratch.data(), pixels, h, w, stride, 1, radius);
  }
}

}  // namespace

void blurImage(QImage& image, qreal sigma) {
  if (sigma <= 0.3 || image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // A wide blur keeps no detail finer than a few pixels: it is blurred at a fraction of the size and scaled
  // back, for a sixteenth of the work at sigma 16 and over (the mascot's glow, large shadows).
  const int factor = std::clamp(static_cast<int>(sigma / 4), 1, 4);
  if (factor == 1) {
    blurInPlace(image, sigma);
    return;
  }
  const QSize full = image.size();
  const qreal ratio = image.devicePixelRatio();
  QImage small = image.scaled((full.width() + factor - 1) / factor, (full.height() + factor - 1) / factor,
                              Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (small.format() != QImage::Format_ARGB32_Premultiplied)
    small = small.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The averaging down and the bilinear step back up blur a little of their own (a box of the factor's
  // width and a tent): the small blur leaves that much out.
  const qreal rest = sigma * sigma - factor * factor / 4.0;
  blurInPlace(small, std::sqrt(std::max<qreal>(rest, 0)) / factor);
  image = small.scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
}

}  // namespace vemba
