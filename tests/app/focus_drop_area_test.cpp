/*
 * Shows a text field and a label inside a FocusDropArea and checks that a click on the field keeps
 * its focus, while a click on the label, which does not handle it, leaves no widget focused.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "app/focus_drop_area.h"

namespace vemba {
namespace {

TEST(FocusDropAreaTest, AClickNoControlTakesDropsTheFocus) {
  FocusDropArea area;
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* field = new QLineEdit;
  auto* text = new QLabel(QStringLiteral("Just text"));
  layout->addWidget(field);
  layout->addWidget(text);
  area.setContent(page);
  area.resize(300, 200);
  area.show();
  QApplication::setActiveWindow(&area);
  // hasFocus() holds only in the active window, so activation must come first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&area));

  field->setFocus();
  ASSERT_TRUE(field->hasFocus());
  QTest::mouseClick(field, Qt::LeftButton);  // the field takes its own click
  EXPECT_TRUE(field->hasFocus());
  QTest::mouseClick(text, Qt::LeftButton);
  EXPECT_FALSE(field->hasFocus());
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

}  // namespace
}  // namespace vemba
