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
    auto add = [&](int index) {
      const quint32 px = in[static_cast<qsizetype>(index) * step];
      sum[0] += static_cast<int>(px & 0xff);
      sum[1] += static_cast<int>((px >> 8) & 0xff);
      sum[2] += static_cast<int>((px >> 16) & 0xff);
      sum[3] += static_cast<int>(px >> 24);
    };
    auto remove = [&](int index) {
      const quint32 px = in[static_cast<qsizetype>(index) * step];
      sum[0] -= static_cast<int>(px & 0xff);
      sum[1] -= static_cast<int>((px >> 8) & 0xff);
      sum[2] -= static_cast<int>((px >> 16) & 0xff);
      sum[3] -= static_cast<int>(px >> 24);
    };
    auto write = [&](int i) {
      out[static_cast<qsizetype>(i) * step] =
          divide(sum[0]) | (divide(sum[1]) << 8) | (divide(sum[2]) << 16) | (divide(sum[3]) << 24);
    };
    // Pixels past either end count as transparent: the window only takes in and lets go of pixels inside.
    for (int i = 0; i < std::min(radius, length); ++i) add(i);
    // The window's leading edge enters at i + radius and its trailing edge leaves at i - radius.
    const int enterUntil = length - radius;  // i + radius < length
    int i = 0;
    for (; i < std::min(radius, length); ++i) {
      if (i < enterUntil) add(i + radius);
      write(i);
    }
    for (; i < enterUntil; ++i) {
      add(i + radius);
      write(i);
      remove(i - radius);
    }
    for (; i < length; ++i) {
      write(i);
      if (i >= radius) remove(i - radius);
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

// The image averaged over blocks of factor × factor pixels; the blocks past its right and bottom edges
// count what lies outside as transparent.
QImage averagedDown(const QImage& image, int factor) {
  const int fullWidth = image.width();
  const int fullHeight = image.height();
  const int w = (fullWidth + factor - 1) / factor;
  const int h = (fullHeight + factor - 1) / factor;
  QImage small(w, h, QImage::Format_ARGB32_Premultiplied);
  const quint32 area = static_cast<quint32>(factor * factor);
  // Two channels a word, in 16-bit halves: a block holds at most 16 pixels, whose sum of 255s fits.
  std::vector<quint32> sums(static_cast<size_t>(w) * 2);
  for (int y = 0; y < h; ++y) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int row = y * factor; row < std::min((y + 1) * factor, fullHeight); ++row) {
      const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(row));
      quint32* sum = sums.data();
      for (int x = 0; x < fullWidth; x += factor, sum += 2) {
        quint32 redBlue = 0;
        quint32 greenAlpha = 0;
        for (int k = x; k < std::min(x + factor, fullWidth); ++k) {
          redBlue += line[k] & 0x00ff00ffu;
          greenAlpha += (line[k] >> 8) & 0x00ff00ffu;
        }
        sum[0] += redBlue;
        sum[1] += greenAlpha;
      }
    }
    auto* out = reinterpret_cast<quint32*>(small.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const quint32* sum = &sums[static_cast<size_t>(x) * 2];
      auto level = [area](quint32 total) { return (total + area / 2) / area; };
      out[x] = level(sum[0] & 0xffff) | (level(sum[1] & 0xffff) << 8) | (level(sum[0] >> 16) << 16) |
               (level(sum[1] >> 16) << 24);
    }
  }
  return small;
}

}  // namespace

int blurReduction(qreal sigma) {
  // A wide blur keeps no detail finer than a few pixels: it runs at a fraction of the size, for a sixteenth
  // of the work (and memory) at sigma 16 and over: the mascot's glow, large shadows.
  return sigma <= 0.3 ? 1 : std::clamp(static_cast<int>(sigma / 4), 1, 4);
}

QImage blurredAveraged(QImage small, qreal sigma, int factor) {
  // The averaging down and the bilinear step back up blur a little of their own (a box of the factor's
  // width and a tent): the small blur leaves that much out.
  const qreal rest = sigma * sigma - factor * factor / 4.0;
  const qreal ratio = small.devicePixelRatio();
  blurInPlace(small, std::sqrt(std::max<qreal>(rest, 0)) / factor);
  small.setDevicePixelRatio(ratio);
  return small;
}

QImage blurredReduced(QImage image, qreal sigma) {
  if (sigma <= 0.3 || image.isNull()) return image;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int factor = blurReduction(sigma);
  if (factor == 1) {
    blurInPlace(image, sigma);
    return image;
  }
  QImage small = averagedDown(image, factor);
  small.setDevicePixelRatio(image.devicePixelRatio() / factor);
  return blurredAveraged(std::move(small), sigma, factor);
}

void blurImage(QImage& image, qreal sigma) {
  const QSize full = image.size();
  const qreal ratio = image.devicePixelRatio();
  QImage blurred = blurredReduced(std::move(image), sigma);
  if (blurred.size() == full) {
    image = std::move(blurred);
    return;
  }
  const int factor = qRound(ratio / blurred.devicePixelRatio());
  image = blurred.scaled(blurred.size() * factor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .copy(QRect(QPoint(0, 0), full));
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
}

}  // namespace vemba
