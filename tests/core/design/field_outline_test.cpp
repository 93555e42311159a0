/*
 * Renders themed text fields into images and measures their outline at rest, focused and in error,
 * then checks which corners popup menus get. The fixture shows a window with two fields, so that
 * focus can be moved off the measured one. Style and style sheet are set on the whole application,
 * which is why the fixture clears the sheet afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/design/theme_style.h"
#include "core/platform/window_compositing.h"

namespace vemba {
namespace {

// Text fields under the theme: their outline is painted by the style, antialiased, 1.4 wide in the focus
// colour when focused.
class FieldOutlineTest : public ::testing::Test {
protected:
  void SetUp() override {
    installThemeStyle(*qApp);
    qApp->setStyleSheet(themeStyleSheet(AppPalette::of(nullptr), AppTheme::of(nullptr)));
    window.resize(300, 200);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(field);
    column->addWidget(other);
    // The window counts as shown and gets its layout, but never appears on the screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    // A widget only has focus while its window is the active one.
    QApplication::setActiveWindow(&window);
  }
  void TearDown() override { qApp->setStyleSheet(QString()); }

  // The field at ratio 2 on white.
  QImage shot() {
    QImage image(field->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    // DrawChildren alone leaves out the window background, so pixels the field does not paint stay
    // white; the corner checks rely on this.
    field->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  }
  // How much darker than the fill the top edge is, summed over the device pixels down from it in the middle.
  static int edgeInk(const QImage& image) {
    // The centre pixel stands for the fill. With a fill of 250 and two line pixels of 220 the sum
    // is 60; pixels lighter than the fill count as 0.
    const int fill = qGray(image.pixel(image.width() / 2, image.height() / 2));
    int ink = 0;
    for (int y = 0; y < 8; ++y) ink += std::max(0, fill - qGray(image.pixel(image.width() / 2, y)));
    return ink;
  }
  // Row 1 is the second device pixel, half a logical pixel down at ratio 2.
  static QColor edge(const QImage& image) { return image.pixelColor(image.width() / 2, 1); }

  QWidget window;
  // Both fields pass to the window when the layout takes them in SetUp, and are deleted with it.
  QLineEdit* field = new QLineEdit(QStringLiteral("ada@example.com"));
  QLineEdit* other = new QLineEdit();
};

TEST_F(FieldOutlineTest, TheOutlineIsRoundWithoutSpecksAndWidensInTheFocusColour) {
  const AppPalette& p = AppPalette::of(nullptr);
  // Moves focus away first, so that the resting outline is what gets measured.
  other->setFocus();
  const QImage rest = shot();
  EXPECT_EQ(rest.pixelColor(1, 1), QColor(Qt::white)) << "the rounded end leaves the corner untouched";
  EXPECT_EQ(rest.pixelColor(rest.width() / 2, rest.height() / 2).rgb(), p.card.rgb()) << "filled with the card colour";
  EXPECT_GT(edgeInk(rest), 20) << "a 1 px line";

  field->setFocus();
  ASSERT_TRUE(field->hasFocus());
  const QImage focused = shot();
  EXPECT_GT(edgeInk(focused), edgeInk(rest) * 3 / 2) << "1.4 wide in the stronger focus colour";
  EXPECT_EQ(focused.pixelColor(1, 1), QColor(Qt::white));

  field->setProperty("error", true);
  other->setFocus();
  const QColor danger = edge(shot());
  EXPECT_GT(danger.red(), danger.green() + 20) << danger.name().toStdString();
}

TEST(PopupMenus, RoundedOnlyWhereTheWindowSystemComposites) {
  installThemeStyle(*qApp);
  for (bool composites : {true, false}) {
    setTranslucentWindowsShowForTest(composites);
    QMenu menu;
    menu.addAction(QStringLiteral("Rename"));
    // The menu is never shown, so the polishing that showing would trigger is asked for here.
    menu.ensurePolished();
    EXPECT_EQ(menu.testAttribute(Qt::WA_TranslucentBackground), composites);
    EXPECT_EQ(menu.property("squareCorners").toBool(), !composites);
  }
  // Removes the forced answer, which would otherwise last into later tests.
  setTranslucentWindowsShowForTest(std::nullopt);
}

}  // namespace
}  // namespace vemba
