#include "app/app_fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace vemba {

TEST(AppFonts, InstallsDmSansAsTheApplicationFontAndTheIconFonts) {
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
  }
}

}  // namespace vemba
