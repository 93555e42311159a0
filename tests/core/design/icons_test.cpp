/*
 * Checks icon drawing, text font selection and box shadows by looking at the results: font names,
 * glyph runs and the alpha of painted pixels. Icon names are turned into a font and a ligature,
 * and the fonts have to be loaded before these are looked up or drawn. Shadows are painted on
 * transparent images, so alpha alone tells where they reach.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include "core/design/icons.h"
#include "core/design/blur.h"
#include "core/design/box_shadow.h"
#include "core/design/shadow_painter.h"
#include "core/design/text_style.h"
#include "support/screenshots.h"

namespace vemba {
namespace {

// Counts pixels more than half opaque, so the faint antialiased rim of a glyph is left out.
int inkPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 128;
  return count;
}

QImage drawn(const QString& name) {
  QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  drawIcon(p, QRectF(0, 0, 48, 48), name, Qt::black);
  return image;
}

TEST(IconsTest, NamesMapToLigaturesOfTheTwoFonts) {
  test::loadTestFonts();
  EXPECT_TRUE(QFontDatabase::families().contains(Icons::regularFamily));
  EXPECT_TRUE(QFontDatabase::families().contains(Icons::outlinedFamily));
  // The ending _outlined selects the outlined font and is cut from the ligature. error_outline
  // lacks that exact ending and stays with the regular font, while _rounded is cut but keeps the
  // regular font.
  EXPECT_EQ(Icons::fontFor(QStringLiteral("bolt_outlined"), 24).family(), Icons::outlinedFamily);
  EXPECT_EQ(Icons::ligatureFor(QStringLiteral("bolt_outlined")), QStringLiteral("bolt"));
  EXPECT_EQ(Icons::fontFor(QStringLiteral("error_outline"), 24).family(), Icons::regularFamily);
  EXPECT_EQ(Icons::ligatureFor(QStringLiteral("close_rounded")), QStringLiteral("close"));
  for (const char* name : {"bolt_outlined", "call_outlined", "check_circle", "error_outline", "notifications_none",
                           "close_rounded", "search", "drafts_outlined", "local_taxi_rounded"})
    EXPECT_TRUE(Icons::exists(QString::fromLatin1(name))) << name;
  EXPECT_FALSE(Icons::exists(QStringLiteral("no_such_icon_here")));
  // QFontInfo tells which font was really matched, where QFont would only repeat the request.
  EXPECT_EQ(QFontInfo(TextStyle{}.font()).family(), QStringLiteral("DM Sans"));
  // Each weight is its own face of the one family, never a synthetic bold of another; a weight past the
  // heaviest face is drawn by that face.
  for (auto [weight, face] : {std::pair{300, "Light"}, {400, "Regular"}, {500, "Medium"}, {600, "SemiBold"},
                              {700, "SemiBold"}}) {
    const QFont font = TextStyle{.size = 14, .weight = weight, .letterSpacing = 0, .height = {}, .color = {}}.font();
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DM Sans")) << weight;
    EXPECT_EQ(QFontInfo(font).styleName(), QString::fromLatin1(face)) << weight;
    // The glyphs really come from that face, not from a fallback family.
    QTextLayout layout(QStringLiteral("Rag tQy"), font);
    // Glyph runs exist only once a line has been laid out between beginLayout() and endLayout().
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // Text is split into runs by font, so a character taken from a fallback family would show up
    // as a run with another family name.
    for (const QGlyphRun& run : layout.glyphRuns()) {
      EXPECT_EQ(run.rawFont().familyName(), QStringLiteral("DM Sans")) << weight;
      EXPECT_EQ(run.rawFont().styleName(), QString::fromLatin1(face)) << weight;
    }
  }
}

TEST(IconsTest, FilledAndOutlinedDrawDifferentGlyphsAndUnknownDrawsNothing) {
  test::loadTestFonts();
  const QImage filled = drawn(QStringLiteral("check_circle"));
  const QImage outlined = drawn(QStringLiteral("check_circle_outlined"));
  EXPECT_GT(inkPixels(filled), 300);
  EXPECT_GT(inkPixels(outlined), 100);
  // An outline covers less than the filled shape, which shows that the two names do not end in the
  // same glyph.
  EXPECT_LT(inkPixels(outlined), inkPixels(filled));
  EXPECT_EQ(inkPixels(drawn(QStringLiteral("no_such_icon_here"))), 0);
}

TEST(ShadowPainterTest, BlurredShadowSpreadsBeyondTheBoxAndFollowsTheOffset) {
  QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    // The box covers 50 to 150 both ways; the offset moves its shadow to 60 to 160 vertically,
    // with a blur of 20.
    paintShadows(p, QRectF(50, 50, 100, 100), 20, {{QColor(0, 0, 0, 200), {0, 10}, 20, 0}});
  }
  EXPECT_GT(qAlpha(image.pixel(100, 110)), 150);                           // under the box
  EXPECT_GT(qAlpha(image.pixel(100, 162)), 10);                            // blurred below the moved box
  // 45 lies 15 above the moved shadow and 165 only 5 below it, so the lower pixel must be darker.
  EXPECT_LT(qAlpha(image.pixel(100, 45)), qAlpha(image.pixel(100, 165)));  // offset pushes it down
  EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
  // A negative spread pulls the shadow inside the box.
  QImage tight(200, 200, QImage::Format_ARGB32_Premultiplied);
  tight.fill(Qt::transparent);
  {
    QPainter p(&tight);
    // A spread of -20 shrinks the shadow to 70 to 130, so 60 lies outside it. Without blur the
    // centre keeps the full alpha of 200.
    paintShadows(p, QRectF(50, 50, 100, 100), 20, {{QColor(0, 0, 0, 200), {0, 0}, 0, -20}});
  }
  EXPECT_EQ(qAlpha(tight.pixel(60, 100)), 0);
  EXPECT_EQ(qAlpha(tight.pixel(100, 100)), 200);
}

// A box far larger than its corners is drawn from a small box's mask with the middle stretched: it must
// look like the shadow blurred at full size.
TEST(ShadowPainterTest, ALargeBoxLooksAsIfBlurredWhole) {
  // Leaves at least 60 pixels on every side for the blur to fade out.
  const QRectF box(60, 60, 420, 300);
  const qreal radius = 24;
  const qreal blur = 18;
  QImage drawn(560, 440, QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  {
    QPainter p(&drawn);
    paintShadows(p, box, radius, {{QColor(0, 0, 0, 220), {0, 0}, blur, 0}});
  }
  QImage whole(drawn.size(), QImage::Format_ARGB32_Premultiplied);
  whole.fill(Qt::transparent);
  {
    // The reference is drawn opaque, and its alpha is scaled by 220 / 255 only in the comparison,
    // to match the shadow's colour.
    QPainter p(&whole);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, radius, radius);
  }
  // Runs after the block above has ended the painter, so the shape is complete when it is blurred.
  blurImage(whole, BoxShadow::sigmaFor(blur));
  int worst = 0;
  // Every third pixel each way is enough to sample edges, corners and the stretched middle.
  for (int y = 0; y < drawn.height(); y += 3)
    for (int x = 0; x < drawn.width(); x += 3)
      worst = std::max(worst, std::abs(qAlpha(drawn.pixel(x, y)) - qAlpha(whole.pixel(x, y)) * 220 / 255));
  EXPECT_LE(worst, 4);
}

}  // namespace
}  // namespace vemba
