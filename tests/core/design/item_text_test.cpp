#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStyleFactory>

#include <memory>

#include "core/design/theme_style.h"
#include "support/screenshots.h"

namespace vemba {
namespace {

struct TextCase {
  const char* text;
  int pixelSize;
  int weight;
  int flags;
  QSize size;
};

// What the style draws for an item's text, at ratios 1 and 2, drawn twice (the second time from what the
// first kept) and beside what the base style draws.
TEST(ItemTextTest, DrawsEveryItemTextAsTheBaseStyleDoes) {
  test::loadTestFonts();
  ThemeStyle theme;
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette palette;
  palette.setColor(QPalette::WindowText, QColor(30, 20, 10));
  palette.setColor(QPalette::ButtonText, QColor(200, 40, 90, 180));
  constexpr int label = Qt::TextForceLeftToRight | Qt::TextExpandTabs | Qt::AlignAbsolute;
  const TextCase cases[] = {
      {"label", 14, 400, Qt::AlignLeft | Qt::AlignVCenter | label, {160, 40}},
      {"Learn more", 15, 500, Qt::AlignCenter | Qt::TextShowMnemonic, {160, 48}},
      {"Not now", 16, 500, Qt::AlignRight | Qt::AlignBottom, {91, 19}},
      {"a check box with a long label", 14, 400, Qt::AlignLeft | Qt::AlignVCenter | label, {60, 13}},
      {"fiefly Ag", 11, 700, Qt::AlignHCenter | Qt::AlignTop, {37, 13}},
      {"Ünïcødé → ok", 13, 400, Qt::AlignLeft | Qt::AlignTop | label, {160, 40}},
      {"שלום world", 14, 400, Qt::AlignCenter, {160, 40}},
      // Drawn by the base style itself: mnemonics, breaks, combining marks, spaces at an end.
      {"&Save", 14, 500, Qt::AlignCenter | Qt::TextShowMnemonic, {160, 40}},
      {"two\nlines", 14, 400, Qt::AlignCenter, {160, 40}},
      {"x\xcc\x81y", 14, 400, Qt::AlignCenter | label, {160, 40}},
      {" padded ", 14, 400, Qt::AlignRight | Qt::AlignVCenter, {160, 40}},
  };
  for (const TextCase& c : cases) {
    for (const qreal ratio : {1.0, 2.0}) {
      for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText}) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << ratio << " in role " << role);
        QFont font(QStringLiteral("DM Sans"));
        font.setPixelSize(c.pixelSize);
        font.setWeight(QFont::Weight(c.weight));
        const QRect rect(QPoint(7, 5), c.size);
        const auto draw = [&](const QStyle& style) {
          QImage image(QSize(200, 60) * ratio, QImage::Format_ARGB32_Premultiplied);
          image.setDevicePixelRatio(ratio);
          image.fill(QColor(250, 240, 230));
          QPainter painter(&image);
          painter.setFont(font);
          style.drawItemText(&painter, rect, c.flags, palette, true, QString::fromUtf8(c.text), role);
          return image;
        };
        draw(*fusion);  // a script's fallback font is loaded at its first use, which may place it differently
        const QImage expected = draw(*fusion);
        EXPECT_EQ(draw(theme), expected);
        EXPECT_EQ(draw(theme), expected) << "kept";
      }
    }
  }
}

}  // namespace
}  // namespace vemba
