#include "app/app_fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>

#include <gtest/gtest.h>

namespace vemba {

TEST(AppFonts, InstallsDmSansAsTheApplicationFontAndTheIconFonts) {
  // As the program starts: the font configuration is read on another thread first.
  preloadFontConfiguration();
  ASSERT_TRUE(installAppFonts());
  const QStringList families = QFontDatabase::families();
  EXPECT_TRUE(families.contains(kDmSans));
  EXPECT_TRUE(families.contains(kMaterialIcons));
  EXPECT_TRUE(families.contains(kMaterialIconsOutlined));
  EXPECT_EQ(QFontInfo(QApplication::font()).family(), kDmSans);
  for (int weight : {300, 400, 500, 600}) {
    QFont font(kDmSans);
    font.setWeight(QFont::Weight(weight));
    EXPECT_EQ(QFontInfo(font).family(), kDmSans);
    EXPECT_EQ(QFontInfo(font).weight(), weight) << weight;
    // The face Qt picks must draw plain text itself rather than leave it to a fallback font.
    const QRawFont raw = QRawFont::fromFont(font);
    EXPECT_EQ(raw.familyName(), kDmSans);
    for (QChar c : QStringLiteral("Vemba 09")) EXPECT_TRUE(raw.supportsCharacter(c)) << weight << " " << c.toLatin1();
  }
}

}  // namespace vemba
