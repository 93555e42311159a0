#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

#include "core/design/blur.h"

namespace vemba {
namespace {

// A black rectangle in the middle of a transparent image, with room for the blur to fade out.
QImage rectangleIn(QSize size, QRect rect) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter(&image).fillRect(rect, Qt::black);
  return image;
}

// The alpha channel convolved with a true Gaussian, row then column, in doubles.
std::vector<double> gaussianAlpha(const QImage& image, double sigma) {
  const int w = image.width();
  const int h = image.height();
  const int reach = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> kernel(2 * reach + 1);
  double total = 0;
  for (int i = -reach; i <= reach; ++i) total += kernel[i + reach] = std::exp(-i * i / (2 * sigma * sigma));
  for (double& k : kernel) k /= total;
  std::vector<double> in(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) in[static_cast<size_t>(y) * w + x] = qAlpha(image.pixel(x, y));
  auto pass = [&](const std::vector<double>& src, bool rows) {
    std::vector<double> out(src.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double sum = 0;
        for (int i = -reach; i <= reach; ++i) {
          const int sx = rows ? x + i : x;
          const int sy = rows ? y : y + i;
          if (sx >= 0 && sx < w && sy >= 0 && sy < h) sum += kernel[i + reach] * src[static_cast<size_t>(sy) * w + sx];
        }
        out[static_cast<size_t>(y) * w + x] = sum;
      }
    return out;
  };
  return pass(pass(in, true), false);
}

// Narrow blurs run at full size; wide ones at a fraction of it and scaled back. Both must stay a Gaussian
// of the asked sigma: in place, no shift, no loss of coverage.
TEST(BlurTest, StaysCloseToATrueGaussianAtEverySigma) {
  for (const qreal sigma : {3.0, 7.0, 9.0, 14.0, 24.0}) {
    SCOPED_TRACE(sigma);
    const int pad = static_cast<int>(std::ceil(3 * sigma));
    const QRect shape(pad, pad, 61, 37);
    const QImage source = rectangleIn(QSize(61 + 2 * pad, 37 + 2 * pad), shape);
    QImage blurred = source;
    blurred.setDevicePixelRatio(2);
    blurImage(blurred, sigma);
    ASSERT_EQ(blurred.size(), source.size());
    EXPECT_EQ(blurred.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(blurred.devicePixelRatio(), 2);

    const std::vector<double> expected = gaussianAlpha(source, sigma);
    double worst = 0;
    double mass = 0;
    double expectedMass = 0;
    for (int y = 0; y < source.height(); ++y)
      for (int x = 0; x < source.width(); ++x) {
        const double want = expected[static_cast<size_t>(y) * source.width() + x];
        const int got = qAlpha(blurred.pixel(x, y));
        worst = std::max(worst, std::abs(got - want));
        mass += got;
        expectedMass += want;
      }
    // Three boxes stay within a few levels of the curve; the faintest tail (under half a level) rounds away.
    EXPECT_LE(worst, 6);
    EXPECT_NEAR(mass / expectedMass, 1.0, 0.04);
  }
}

// Left small, a wide blur draws (scaled by the painter) as the full-size blur shows.
TEST(BlurTest, AReducedBlurDrawnAtItsLogicalSizeShowsTheFullSizeBlur) {
  for (const qreal sigma : {3.0, 14.0, 24.0}) {
    SCOPED_TRACE(sigma);
    const int pad = static_cast<int>(std::ceil(3 * sigma));
    QImage source = rectangleIn(QSize(61 + 2 * pad, 37 + 2 * pad), QRect(pad, pad, 61, 37));
    source.setDevicePixelRatio(2);
    QImage full = source;
    blurImage(full, sigma);
    const QImage reduced = blurredReduced(source, sigma);
    const int factor = sigma >= 16 ? 4 : sigma >= 12 ? 3 : 1;
    EXPECT_EQ(reduced.width(), (source.width() + factor - 1) / factor);
    EXPECT_DOUBLE_EQ(reduced.devicePixelRatio(), 2.0 / factor);
    const QSizeF logical = reduced.deviceIndependentSize();
    EXPECT_GE(logical.width(), source.deviceIndependentSize().width());
    EXPECT_LT(logical.width(), source.deviceIndependentSize().width() + factor / 2.0);

    QImage drawn(source.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(2);
    drawn.fill(Qt::transparent);
    {
      QPainter p(&drawn);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRectF(QPointF(0, 0), logical), reduced);
    }
    int worst = 0;
    for (int y = 0; y < full.height(); ++y)
      for (int x = 0; x < full.width(); ++x)
        worst = std::max(worst, std::abs(qAlpha(drawn.pixel(x, y)) - qAlpha(full.pixel(x, y))));
    EXPECT_LE(worst, 3);
  }
}

TEST(BlurTest, LeavesTinySigmasAndEmptyImagesAlone) {
  QImage image = rectangleIn(QSize(8, 8), QRect(2, 2, 4, 4));
  const QImage before = image;
  blurImage(image, 0.2);
  EXPECT_EQ(image, before);
  QImage empty;
  blurImage(empty, 30);
  EXPECT_TRUE(empty.isNull());
  // Smaller than the scale a wide blur works at.
  QImage dot = rectangleIn(QSize(2, 1), QRect(0, 0, 1, 1));
  blurImage(dot, 30);
  EXPECT_EQ(dot.size(), QSize(2, 1));
}

}  // namespace
}  // namespace vemba
