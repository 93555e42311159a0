/*
 * Checks the accessible interfaces that installAccessibility provides, asking Qt for them as an
 * assistive tool would. The fixture installs the support and owns a window kept off the screen;
 * the tests put widgets in it, show it and then read roles, names, children and states. Painted
 * text, list rows and links inside a label are covered in turn. States such as offscreen depend on
 * visibility and geometry, so the window is shown before they are read.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QWidget>

#include "core/ui/accessibility.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/section_caps.h"

namespace vemba {
namespace {

// A label class of its own, as the one with links in the app is: Qt's own interface is for QLabel itself.
class LinkedLine : public QLabel {
  Q_OBJECT
public:
  using QLabel::QLabel;
};

// What a screen reader gets from the widgets that paint themselves.
class AccessibilityTest : public ::testing::Test {
protected:
  // The support is installed before a test asks for an interface, because Qt caches the one it
  // creates for an object. WA_DontShowOnScreen lets show() make the widgets visible to Qt without
  // putting a window on the display.
  AccessibilityTest() {
    installAccessibility();
    window.resize(300, 400);
    window.setAttribute(Qt::WA_DontShowOnScreen);
  }
  // Qt's cache owns the returned interface, so callers must not delete it.
  static QAccessibleInterface* of(QObject* o) { return QAccessible::queryAccessibleInterface(o); }
  QWidget window;
};

TEST_F(AccessibilityTest, PaintedTextReadsAsTextOrHeadingAndFollowsItsText) {
  auto* body = new PaletteText(QStringLiteral("The draft reply"), {}, &window);
  auto* heading = new SectionCaps(QStringLiteral("More"), {}, 0.1, &window);
  auto* named = new PaletteText(QStringLiteral("12:04"), {}, &window);
  // An explicit accessible name takes precedence over the painted text, so the later change to
  // "12:05" must not alter what is read.
  named->setAccessibleName(QStringLiteral("Sent at 12:04"));
  window.show();
  EXPECT_EQ(of(body)->role(), QAccessible::StaticText);
  EXPECT_EQ(of(body)->text(QAccessible::Name), QStringLiteral("The draft reply"));
  EXPECT_EQ(of(heading)->role(), QAccessible::Heading);
  // The name is the capitalised text, not the "More" passed in.
  EXPECT_EQ(of(heading)->text(QAccessible::Name), QStringLiteral("MORE"));
  body->setText(QStringLiteral("Another reply"));
  named->setText(QStringLiteral("12:05"));
  EXPECT_EQ(of(body)->text(QAccessible::Name), QStringLiteral("Another reply"));
  EXPECT_EQ(of(named)->text(QAccessible::Name), QStringLiteral("Sent at 12:04")) << "a name of its own stays";
}

TEST_F(AccessibilityTest, AListReadsItsRowsInScreenOrderAndARowScrolledAwayIsNotShowing) {
  auto* list = new QWidget(&window);
  list->setGeometry(0, 0, 300, 200);
  setAccessibleRole(list, QAccessible::List, QStringLiteral("Messages"));
  // Made newest first, as a list that grows upwards makes them.
  QList<QWidget*> rows;
  // The tops come out at 150, 75 and 0, so creation order is the reverse of screen order. Row 0
  // spans 150 to 210 in a list 200 high: 10 pixels are cut off, yet it still counts as showing.
  for (int i = 0; i < 3; ++i) {
    auto* row = new QWidget(list);
    setAccessibleRole(row, QAccessible::ListItem, QStringLiteral("row %1").arg(i));
    row->setGeometry(0, 150 - 75 * i, 300, 60);  // the last made stands highest, partly out of the list
    rows.append(row);
  }
  window.show();
  QAccessibleInterface* iface = of(list);
  ASSERT_EQ(iface->childCount(), 3);
  EXPECT_EQ(iface->child(0)->text(QAccessible::Name), QStringLiteral("row 2"));
  EXPECT_EQ(iface->child(1)->text(QAccessible::Name), QStringLiteral("row 1"));
  EXPECT_EQ(iface->child(2)->text(QAccessible::Name), QStringLiteral("row 0"));
  // The reverse lookup has to use the same screen order as child(): the first row made is the last
  // child.
  EXPECT_EQ(iface->indexOfChild(of(rows[0])), 2);
  EXPECT_FALSE(of(rows[0])->state().offscreen);
  // At 300 the row is still within the window's 400 pixels, so it is the list's own clipping that
  // makes it offscreen.
  rows[0]->move(0, 300);  // below the list's edge: clipped away
  EXPECT_TRUE(of(rows[0])->state().offscreen);
  // Row 1 still lies inside the list, at 75 to 135, so geometry alone would report it as showing;
  // the property overrides that.
  rows[1]->setProperty("outOfSight", true);  // kept behind another by its owner
  EXPECT_TRUE(of(rows[1])->state().offscreen);
}

TEST_F(AccessibilityTest, ALabelsLinksAreLinkObjectsThatPressLikeAClick) {
  auto* label = new LinkedLine(&window);
  label->setTextFormat(Qt::RichText);
  label->setText(QStringLiteral("By continuing you agree to our <a href=\"https://t\">Terms</a> and "
                                "<a href=\"https://p\">Privacy Policy</a>."));
  exposeLabelLinks(label);
  QStringList opened;
  QObject::connect(label, &QLabel::linkActivated, [&](const QString& link) { opened << link; });
  window.show();
  QAccessibleInterface* iface = of(label);
  EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("By continuing you agree to our Terms and Privacy Policy."));
  ASSERT_EQ(iface->childCount(), 2);
  EXPECT_EQ(iface->child(0)->role(), QAccessible::Link);
  EXPECT_EQ(iface->child(0)->text(QAccessible::Name), QStringLiteral("Terms"));
  EXPECT_EQ(iface->child(1)->text(QAccessible::Name), QStringLiteral("Privacy Policy"));
  EXPECT_EQ(iface->indexOfChild(iface->child(1)), 1);
  // Pressing the link object has to emit the label's own linkActivated with that link's address,
  // so handlers for mouse clicks serve assistive tools as well. Exactly one address is expected,
  // that of the second link.
  iface->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://p")});
}

}  // namespace
}  // namespace vemba

#include "accessibility_test.moc"
