#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "core/design/app_palette.h"
#include "core/design/glass.h"

namespace vemba {
namespace {

// A window painted red on its left half and blue on its right, with a glass view over the middle.
class Backdrop : public QWidget {
protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(0, 0, width() / 2, height()), Qt::red);
    p.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), Qt::blue);
  }
};

class GlassView : public QWidget {
public:
  using QWidget::QWidget;
  int paintedDuringGrab = 0;

protected:
  void paintEvent(QPaintEvent*) override {
    if (isGrabbingBackdrop()) {
      ++paintedDuringGrab;
      return;
    }
    QPainter p(this);
    p.fillRect(rect(), Qt::green);
  }
};

TEST(GlassTest, BackdropIsWhatLiesBehindBlurredWithoutTheGlassItself) {
  Backdrop window;
  window.resize(200, 100);
  auto* glass = new GlassView(&window);
  glass->setGeometry(50, 20, 100, 60);
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.show();
  QCoreApplication::processEvents();

  const QImage backdrop = grabBackdrop(glass, 8);
  ASSERT_FALSE(backdrop.isNull());
  const QImage img = backdrop.convertToFormat(QImage::Format_ARGB32);
  const int w = img.width();
  const int h = img.height();
  EXPECT_EQ(qGreen(img.pixel(w / 2, h / 2)), 0);   // the glass did not paint into it
  EXPECT_GT(qRed(img.pixel(2, h / 2)), 200);       // red far left
  EXPECT_GT(qBlue(img.pixel(w - 3, h / 2)), 200);  // blue far right
  const QRgb middle = img.pixel(w / 2, h / 2);
  EXPECT_GT(qRed(middle), 60);  // blurred across the edge
  EXPECT_GT(qBlue(middle), 60);
  EXPECT_FALSE(isGrabbingBackdrop());

  // Painting the surface lays the glass fill and border over the backdrop.
  QImage out(100, 60, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  paintGlass(p, QRectF(0, 0, 100, 60), 20, AppPalette::light(), backdrop);
  p.end();
  EXPECT_EQ(qAlpha(out.pixel(1, 1)), 0);  // outside the rounded corner
  EXPECT_EQ(qAlpha(out.pixel(50, 30)), 255);
}

}  // namespace
}  // namespace vemba
