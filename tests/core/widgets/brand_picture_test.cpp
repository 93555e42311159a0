#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <future>

#include "core/design/blur.h"
#include "core/widgets/brand_picture.h"

namespace vemba {
namespace {

// Every coverage level, with a few colour shades under it (premultiplied, as rendered pictures are).
QImage everyCoverage() {
  QImage image(64, 8, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int alpha = (y * image.width() + x) % 256;
      image.setPixel(x, y, qPremultiply(qRgba(200, (x * 37) % 256, 90, alpha)));
    }
  return image;
}

// What painting the picture and filling it with the colour in SourceIn mode gives.
QImage paintedSilhouette(const QImage& source, const QColor& color, int pad) {
  QImage out(source.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.drawImage(QPoint(pad, pad), source);
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(out.rect(), color);
  return out;
}

// The aspect read from the view box by hand is the renderer's, for every embedded picture and for a file.
TEST(BrandPictureTest, AspectIsTheRenderersViewBoxAspect) {
  const auto rendered = [](const QString& path) {
    QSvgRenderer renderer(path);
    return renderer.viewBoxF().width() / renderer.viewBoxF().height();
  };
  const QStringList pictures = QDir(QStringLiteral(":/brand")).entryList({QStringLiteral("*.svg")});
  ASSERT_GE(pictures.size(), 3);
  for (const QString& name : pictures) {
    const QString path = QStringLiteral(":/brand/") + name;
    EXPECT_DOUBLE_EQ(BrandPicture::aspect(path), rendered(path)) << name.toStdString();
  }
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("wide.svg"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0,0,30,10"><rect width="30" height="10"/></svg>)");
  out.close();
  EXPECT_DOUBLE_EQ(BrandPicture::aspect(file), 3.0);
}

TEST(BrandPictureTest, ASilhouetteIsTheColourAtThePicturesCoverageAsThePainterMakesIt) {
  const QImage source = everyCoverage();
  for (const QColor& color : {QColor(255, 0, 0), QColor(20, 180, 170, 140), QColor(255, 255, 255, 1),
                              QColor(0, 0, 0, 0), QColor(250, 250, 250)}) {
    int pad = -1;
    const QImage out = BrandPicture::blurredSilhouette(source, color, 0, &pad);
    EXPECT_EQ(pad, 0);
    EXPECT_EQ(out, paintedSilhouette(source, color, 0)) << color.name(QColor::HexArgb).toStdString();
  }
  // Another format and a high-resolution picture: converted, drawn at its device pixels, scale kept.
  QImage argb = source.convertToFormat(QImage::Format_ARGB32);
  argb.setDevicePixelRatio(2);
  const QImage out = BrandPicture::blurredSilhouette(argb, QColor(10, 20, 30), 0, nullptr);
  EXPECT_EQ(out.size(), source.size());
  EXPECT_EQ(out.devicePixelRatio(), 2);
  QImage plain = out;
  plain.setDevicePixelRatio(1);
  EXPECT_EQ(plain, paintedSilhouette(source, QColor(10, 20, 30), 0));
}

TEST(BrandPictureTest, ABlurredSilhouetteHasRoomForTheBlurAndKeepsItsShapeInTheMiddle) {
  QImage dot(20, 20, QImage::Format_ARGB32_Premultiplied);
  dot.fill(Qt::transparent);
  for (int y = 8; y < 12; ++y)
    for (int x = 8; x < 12; ++x) dot.setPixel(x, y, qRgba(0, 0, 0, 255));
  int pad = 0;
  const QImage out = BrandPicture::blurredSilhouette(dot, QColor(0, 0, 255), 2.5, &pad);
  EXPECT_EQ(pad, 8);
  EXPECT_EQ(out.size(), QSize(36, 36));
  // Blue, strongest over the dot, spread past it evenly on both sides, nothing at the corner.
  const QRgb middle = out.pixel(18, 18);
  EXPECT_EQ(qRed(middle), 0);
  EXPECT_GT(qBlue(middle), 0);
  EXPECT_GT(qAlpha(middle), qAlpha(out.pixel(18, 25)));
  EXPECT_GT(qAlpha(out.pixel(18, 25)), 0);
  EXPECT_EQ(qAlpha(out.pixel(10, 18)), qAlpha(out.pixel(25, 18)));
  EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
}

// Drawn apart (the mascot's pictures are drawn on another thread ahead of its first paint), a picture must
// be what render() draws, to the byte.
TEST(BrandPictureTest, APictureDrawnApartOnAnotherThreadIsWhatRenderDraws) {
  const QString path = QStringLiteral(":/brand/mascot_cutout.svg");
  for (const qreal ratio : {1.0, 2.0})
    for (const std::optional<QColor>& tint : {std::optional<QColor>(), std::optional<QColor>(QColor(10, 200, 30))}) {
      const QImage apart =
          std::async(std::launch::async, [&] { return BrandPicture::renderApart(path, 61.5, ratio, tint); }).get();
      EXPECT_FALSE(apart.isNull());
      EXPECT_EQ(apart.devicePixelRatio(), ratio);
      EXPECT_EQ(apart, BrandPicture::render(path, 61.5, ratio, tint)) << ratio;
    }
}

// A wide blur sums the silhouette into its blocks without the padded copy: the result must be what blurring
// the padded silhouette gives, to the byte, whatever the picture's size against the blocks.
TEST(BrandPictureTest, AWideBlurredSilhouetteIsTheBlurOfThePaddedSilhouette) {
  for (const QSize size : {QSize(64, 8), QSize(37, 23), QSize(1, 5)})
    for (const qreal sigma : {8.5, 13.0, 21.0})
      for (const qreal ratio : {1.0, 2.0}) {
        const QImage plain = everyCoverage().copy(QRect(QPoint(0, 0), size));
        QImage source = plain;
        source.setDevicePixelRatio(ratio);
        const QColor color(20, 180, 170, 200);
        int pad = 0;
        const QImage out = BrandPicture::blurredSilhouette(source, color, sigma, &pad);
        QImage padded = paintedSilhouette(plain, color, pad);  // painted pixel for pixel, then scaled
        padded.setDevicePixelRatio(ratio);
        const QImage expected = blurredReduced(padded, sigma);
        EXPECT_LT(out.width(), padded.width()) << sigma;  // it did run reduced
        EXPECT_EQ(out.devicePixelRatio(), expected.devicePixelRatio());
        EXPECT_EQ(out, expected) << size.width() << "x" << size.height() << " sigma " << sigma << " ratio " << ratio;
      }
}

}  // namespace
}  // namespace vemba
