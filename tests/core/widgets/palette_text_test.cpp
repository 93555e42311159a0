#include <gtest/gtest.h>

#include "core/widgets/palette_text.h"

namespace vemba {
namespace {

PaletteText::Style wrapping() {
  QFont font;
  font.setPixelSize(14);
  return PaletteText::Style{font, {}, 1.5, 0};
}

// Heights are remembered per width: asking again, at another width, or after new text must still
// answer for the text and width asked about.
TEST(PaletteText, HeightForWidthFollowsWidthAndTextAcrossRepeatedAsks) {
  const QString words = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
  PaletteText text(words, wrapping());
  const int widths[] = {400, 60, 400, 120, 60, 200, 90, 400, 60};
  for (int width : widths) {
    const PaletteText once(words, wrapping());
    EXPECT_EQ(text.heightForWidth(width), once.heightForWidth(width)) << width;
  }
  EXPECT_GT(text.heightForWidth(60), text.heightForWidth(400));

  const int oneLine = text.heightForWidth(2000);
  text.setText(words + QStringLiteral("\n") + words);
  EXPECT_EQ(text.heightForWidth(2000), 2 * oneLine);
  text.setText(QStringLiteral("short"));
  EXPECT_EQ(text.heightForWidth(60), oneLine);
}

}  // namespace
}  // namespace vemba
