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
      const quint32 c0 = static_cast<quint32>(sum[0] / width);
      const quint32 c1 = static_cast<quint32>(sum[1] / width);
      const quint32 c2 = static_cast<quint32>(sum[2] / width);
      const quint32 c3 = static_cast<quint32>(sum[3] / width);
      out[static_cast<qsizetype>(i) * step] = c0 | (c1 << 8) | (c2 << 16) | (c3 << 24);
      add(i - radius, -1);
    }
  }
}

}  // namespace

void blurImage(QImage& image, qreal sigma) {
  if (sigma <= 0.3 || image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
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

}  // namespace vemba
