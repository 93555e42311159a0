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

// Blocks of factor × factor pixels of an image, summed two channels a word (red and blue, green and
// alpha, in 16-bit halves: a block holds at most 16 pixels, whose sum of 255s fits). Pixels never added,
// as past the right and bottom edges, count as transparent.
class BlockSums {
public:
  BlockSums(QSize full, int factor)
      : factor_(factor),
        width_((full.width() + factor - 1) / factor),
        height_((full.height() + factor - 1) / factor),
        sums_(static_cast<size_t>(width_) * height_ * 2, 0u) {}

  // Adds `count` pixels of row `y` from column `x` on, the k-th being pixelAt(k).
  template <typename PixelAt>
  void addLine(int x, int y, int count, PixelAt pixelAt) {
    quint32* row = &sums_[static_cast<size_t>(y / factor_) * width_ * 2];
    int block = x / factor_;
    int blockEnd = (block + 1) * factor_ - x;  // the first k of the next block
    for (int k = 0; k < count; ++block, blockEnd += factor_) {
      const int end = std::min(blockEnd, count);
      quint32 redBlue = 0;
      quint32 greenAlpha = 0;
      for (; k < end; ++k) {
        const quint32 px = pixelAt(k);
        redBlue += px & 0x00ff00ffu;
        greenAlpha += (px >> 8) & 0x00ff00ffu;
      }
      row[2 * block] += redBlue;
      row[2 * block + 1] += greenAlpha;
    }
  }

  // The image of the blocks' averages, rounded to the nearest level.
  QImage averages() const {
    QImage small(width_, height_, QImage::Format_ARGB32_Premultiplied);
    const quint32 area = static_cast<quint32>(factor_ * factor_);
    auto level = [area](quint32 total) { return (total + area / 2) / area; };
    const quint32* sum = sums_.data();
    for (int y = 0; y < height_; ++y) {
      auto* out = reinterpret_cast<quint32*>(small.scanLine(y));
      for (int x = 0; x < width_; ++x, sum += 2)
        out[x] = level(sum[0] & 0xffff) | (level(sum[1] & 0xffff) << 8) | (level(sum[0] >> 16) << 16) |
                 (level(sum[1] >> 16) << 24);
    }
    return small;
  }

private:
  int factor_;
  int width_;
  int height_;
  std::vector<quint32> sums_;
};

// A wide blur keeps no detail finer than a few pixels: it runs at a fraction of the size, for a sixteenth
// of the work (and memory) at sigma 16 and over: the mascot's glow, large shadows.
int reductionFor(qreal sigma) { return sigma <= 0.3 ? 1 : std::clamp(static_cast<int>(sigma / 4), 1, 4); }

// The blur of a picture already averaged down by `factor`, its device pixel ratio lowered to match.
QImage blurredAveraged(QImage small, qreal sigma, int factor, qreal ratio) {
  // The averaging down and the bilinear step back up blur a little of their own (a box of the factor's
  // width and a tent): the small blur leaves that much out.
  const qreal rest = sigma * sigma - factor * factor / 4.0;
  blurInPlace(small, std::sqrt(std::max<qreal>(rest, 0)) / factor);
  small.setDevicePixelRatio(ratio / factor);
  return small;
}

}  // namespace

QImage blurredReduced(QImage image, qreal sigma) {
  if (sigma <= 0.3 || image.isNull()) return image;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int factor = reductionFor(sigma);
  if (factor == 1) {
    blurInPlace(image, sigma);
    return image;
  }
  BlockSums sums(image.size(), factor);
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
    sums.addLine(0, y, image.width(), [line](int k) { return line[k]; });
  }
  return blurredAveraged(sums.averages(), sigma, factor, image.devicePixelRatio());
}

QImage blurredCoverage(const QImage& picture, const std::array<QRgb, 256>& colours, int pad, qreal sigma) {
  const QImage plain = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QSize padded = plain.size() + QSize(2 * pad, 2 * pad);
  const qreal ratio = picture.devicePixelRatio();
  const int factor = reductionFor(sigma);
  if (factor == 1) {
    QImage out(padded, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    for (int y = 0; y < plain.height(); ++y) {
      const auto* from = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
      auto* to = reinterpret_cast<QRgb*>(out.scanLine(y + pad)) + pad;
      for (int x = 0; x < plain.width(); ++x) to[x] = colours[qAlpha(from[x])];
    }
    out.setDevicePixelRatio(ratio);
    return blurredReduced(std::move(out), sigma);
  }
  // The padding is transparent and adds nothing: the picture's rows are summed straight into the blocks.
  BlockSums sums(padded, factor);
  for (int y = 0; y < plain.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(plain.constScanLine(y));
    sums.addLine(pad, y + pad, plain.width(), [from, &colours](int k) { return colours[qAlpha(from[k])]; });
  }
  return blurredAveraged(sums.averages(), sigma, factor, ratio);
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
  auto* scaled = new QImage(blurred.scaled(blurred.size() * factor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  blurred = QImage();
  if (scaled->format() != QImage::Format_ARGB32_Premultiplied)
    *scaled = scaled->convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The picture is the top-left part of the scaled one (the blocks round the size up), read in place: a
  // copy of it would hold both at once, twice the picture's size at the peak.
  if (scaled->width() >= full.width() && scaled->height() >= full.height()) {
    image = QImage(
        scaled->bits(), full.width(), full.height(), scaled->bytesPerLine(), scaled->format(),
        [](void* held) { delete static_cast<QImage*>(held); }, scaled);
  } else {
    image = scaled->copy(QRect(QPoint(0, 0), full));
    delete scaled;
  }
  image.setDevicePixelRatio(ratio);
}

}  // namespace vemba
