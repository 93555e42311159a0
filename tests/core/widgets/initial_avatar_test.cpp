/*
 * Checks the initial an avatar picks from a name, the names and size of a stack, and the fading of
 * a colour. Most tests call the code directly; the flag test paints an avatar into an image and
 * counts strongly coloured pixels, since the text alone would not tell whether the emoji glyph was
 * drawn.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "core/design/text_style.h"

#include "core/widgets/avatar_stack.h"
#include "core/widgets/color_fade.h"
#include "core/widgets/initial_avatar.h"

namespace vemba {
namespace {

TEST(InitialAvatar, InitialOfTakesTheFirstWholeCharacterInUpperCase) {
  // Leading blanks are skipped, including the no-break space and the byte order mark, and "?"
  // stands in when nothing is left. A character can be several code points: a flag is two, and "e"
  // with a combining accent keeps the accent.
  const struct {
    QString name;
    QString expected;
  } cases[] = {
      {QStringLiteral("  maya"), QStringLiteral("M")},
      {QStringLiteral(""), QStringLiteral("?")},
      {QStringLiteral(" \t\u00A0\uFEFF "), QStringLiteral("?")},
      {QStringLiteral("\U0001F1EE\U0001F1F3 India trip"), QStringLiteral("\U0001F1EE\U0001F1F3")},
      {QStringLiteral("e\u0301lodie"), QStringLiteral("E\u0301")},
      {QStringLiteral("\u00E9mile"), QStringLiteral("\u00C9")},
      {QStringLiteral("\U0001F600 party"), QStringLiteral("\U0001F600")},
      {QStringLiteral("42 Street"), QStringLiteral("4")},
  };
  for (const auto& c : cases) EXPECT_EQ(InitialAvatar::initialOf(c.name), c.expected) << c.name.toStdString();
}

// DM Sans has no emoji: a flag initial is drawn from the emoji font the text falls back to, in colour.
TEST(InitialAvatar, AFlagInitialIsDrawnInColourFromTheEmojiFallback) {
  ASSERT_TRUE(QFontDatabase::families().contains(kEmojiFamily)) << "scripts/setup installs the emoji font";
  EXPECT_TRUE(QFontMetricsF(QFont(kEmojiFamily)).inFontUcs4(0x1F1EE));
  EXPECT_TRUE(TextStyle{}.font().families().contains(kEmojiFamily));

  InitialAvatar avatar(QStringLiteral("\U0001F1EE\U0001F1F3 Trip"), 40);
  avatar.resize(40, 40);
  QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
  // White has no saturation, so the background adds nothing to the count below.
  image.fill(Qt::white);
  avatar.render(&image);
  // The flag's saffron and green: colours far from the avatar's grey fill and its ink.
  int saturated = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) saturated += image.pixelColor(x, y).hsvSaturation() > 120;
  EXPECT_GT(saturated, 20);
}

TEST(AvatarStack, KeepsTheFirstThreeNamesInAnOverlappingRow) {
  AvatarStack five({"Ana", "Ben", "Cleo", "Dev", "Eli"});
  EXPECT_EQ(five.shownNames(), QStringList({"Ana", "Ben", "Cleo"}));
  // Three avatars 20 wide, each 14 after the last: 20 + 2 * 14 = 48.
  EXPECT_EQ(five.sizeHint(), QSize(48, 20));
  EXPECT_EQ(AvatarStack({"Ana"}).sizeHint(), QSize(20, 20));
  EXPECT_EQ(AvatarStack({}).sizeHint(), QSize(0, 0));
}

TEST(ColorFade, MultipliesAlphaAndKeepsTheChannels) {
  const QColor half = QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.5f);
  const QColor faded = ColorFade::fade(half, 0.5);
  EXPECT_NEAR(faded.alphaF(), 0.25, 0.005);
  // rgb() leaves the alpha out, so this compares the colour channels alone.
  EXPECT_EQ(faded.rgb(), half.rgb());
}

}  // namespace
}  // namespace vemba
