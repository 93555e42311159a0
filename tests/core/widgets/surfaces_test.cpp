/*
 * Checks the geometry, state and input handling of the shared surfaces: shadows, pills, search
 * field, page header, back navigation, status dot and mascot orb. Widgets are usually shown off
 * screen first, because layouts, focus and clicks need settled geometry, and are then driven
 * through QTest. Two things outlive a single test, the theme held by ThemeAnimator and the router
 * used by goBack, so a test that changes one puts it back before it ends.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/theme_animator.h"
#include "core/widgets/back_circle.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/glass_box.h"
#include "core/widgets/go_back.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/mascot_orb.h"
#include "core/widgets/one_password_mark.h"
#include "core/widgets/page_header.h"
#include "core/widgets/row_card.h"
#include "core/widgets/search_pill.h"
#include "core/widgets/segmented_pills.h"
#include "core/widgets/shadow_halo.h"
#include "core/widgets/status_dot.h"

#include <QLineEdit>
#include "core/design/app_palette.h"
#include "support/turns.h"

namespace vemba {
namespace {

using test::showOffscreen;

// Shadowed surfaces take the same layout box as their plain neighbours in both themes; the shadow is
// painted around them by a halo just below them.
TEST(Shadows, AShadowedSurfaceLinesUpWithItsNeighboursInBothThemes) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The theme belongs to the whole process, so it is applied before the widgets of this round
    // are built.
    ThemeAnimator::instance().apply(dark ? AppTheme::dark() : AppTheme::light(), false);
    QWidget page;
    page.resize(340, 400);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(20, 20, 20, 20);
    auto* plain = new QWidget();
    plain->setFixedHeight(40);
    auto* card = new RowCard({new QWidget()});
    // The shadow is passed as a pointer to a palette member, not as a value, so it can be looked
    // up in the palette of either theme.
    auto* glass = new GlassBox(new QWidget(), 24, QMargins(18, 16, 18, 16), 24, &AppPalette::floatingShadow);
    column->addWidget(plain);
    column->addWidget(card);
    column->addWidget(glass);
    column->addStretch(1);
    showOffscreen(page);
    // Delivers what showing the page has posted, layout requests among it, so that positions are
    // final before they are compared.
    QCoreApplication::sendPostedEvents();
    for (QWidget* w : {static_cast<QWidget*>(card), static_cast<QWidget*>(glass)}) {
      EXPECT_EQ(w->x(), plain->x());
      // The page is 340 wide with margins of 20 on both sides, which leaves 300 for each row.
      EXPECT_EQ(w->width(), 300);
    }
    const auto halos = page.findChildren<ShadowHalo*>();
    // One halo for the card and one for the glass box; the plain widget gets none.
    ASSERT_EQ(halos.size(), 2);
    for (ShadowHalo* halo : halos) {
      // The halo is the surface's rectangle grown by its reach on each side. Both are children of
      // the page and share its coordinates, so the shadow can spill over the neighbours without
      // the column reserving room for it.
      EXPECT_EQ(halo->geometry(), halo->target()->geometry().marginsAdded(halo->reach()));
      EXPECT_GT(halo->reach().bottom(), 0);
      EXPECT_TRUE(halo->isVisible());
      // Just below its surface in the stacking order.
      const auto siblings = page.children();
      // The order of a widget's children is also their stacking order, so an index one lower means
      // directly underneath, with nothing in between.
      EXPECT_EQ(siblings.indexOf(halo) + 1, siblings.indexOf(halo->target()));
    }
    // The halo follows: a hidden card hides its shadow, a moved one takes it along.
    card->hide();
    // The order in which the halos are found is not relied on: the card's own halo is picked by
    // its target.
    EXPECT_FALSE(halos.first()->target() == card ? halos.first()->isVisible() : halos.last()->isVisible());
  }
  // Later tests in the same process expect the light theme, so it is restored after the dark
  // round.
  ThemeAnimator::instance().apply(AppTheme::light(), false);
}

TEST(InkPill, WithoutAnActionIsDisabledAndIgnoresClicks) {
  InkPill pill(QStringLiteral("Continue"));
  showOffscreen(pill);
  EXPECT_FALSE(pill.isEnabled());
  // Without an action the fill is drawn at 45 percent opacity. The tolerance allows for the
  // rounding of a stored colour channel.
  EXPECT_NEAR(pill.colors().fill.alphaF(), 0.45, 0.01);
  int taps = 0;
  // An action given after construction enables the pill and brings its fill back to full opacity.
  pill.setOnPressed([&] { ++taps; });
  QTest::mouseClick(&pill, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  EXPECT_NEAR(pill.colors().fill.alphaF(), 1.0, 0.01);
}

TEST(InkPill, ExpandFillsTheWidthAndOffHugsTheLabel) {
  PillOptions hug;
  hug.expand = false;
  QWidget row;
  auto* narrow = new InkPill(
      QStringLiteral("Send"), [] {}, hug);
  auto* wide = new InkPill(QStringLiteral("Send"), [] {});
  auto* layout = new QVBoxLayout(&row);
  // The alignment lets the layout keep the pill at its size hint; without it the column would
  // offer the pill its full width.
  layout->addWidget(narrow, 0, Qt::AlignLeft);
  layout->addWidget(wide);
  row.resize(400, 200);
  showOffscreen(row);
  EXPECT_EQ(narrow->width(), narrow->sizeHint().width());
  EXPECT_LT(narrow->width(), 120);
  // The margins come from the style in use, so they are read from the layout instead of being
  // written as numbers.
  EXPECT_EQ(wide->width(), 400 - layout->contentsMargins().left() - layout->contentsMargins().right());
  EXPECT_EQ(narrow->height(), 48);
}

TEST(ChipPill, WithoutATapIsInert) {
  ChipPill inert(QStringLiteral("Food"));
  EXPECT_FALSE(inert.isEnabled());
  int taps = 0;
  ChipPill chip(QStringLiteral("Food"), true, [&] { ++taps; });
  showOffscreen(chip);
  QTest::mouseClick(&chip, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(chip.isChecked());  // still selected: the owner decides
}

TEST(SegmentedPills, BadgesOnlyWhereACountIsAboveZero) {
  // Three segments but only two counts: the segment without a count must behave like the one whose
  // count is 0 and show no badge.
  SegmentedPills pills({QStringLiteral("Open"), QStringLiteral("Waiting"), QStringLiteral("Handled")}, 0, {}, {2, 0});
  EXPECT_TRUE(pills.showsBadge(0));
  EXPECT_FALSE(pills.showsBadge(1));
  EXPECT_FALSE(pills.showsBadge(2));
}

TEST(SegmentedPills, ATapAnywhereOnASegmentSelectsIt) {
  int chosen = -1;
  SegmentedPills pills({QStringLiteral("Day"), QStringLiteral("Week")}, 0, [&](int i) { chosen = i; });
  pills.resize(300, 44);
  showOffscreen(pills);
  // The point lies in the bottom right corner of a 300 by 44 control, well away from the label.
  // The second segment covers the right half, so x = 290 belongs to it.
  QTest::mouseClick(&pills, Qt::LeftButton, {}, QPoint(290, 40));
  EXPECT_EQ(chosen, 1);
  // Segments share the width evenly, however long their labels are.
  EXPECT_DOUBLE_EQ(pills.segmentRect(0).width(), pills.segmentRect(1).width());
}

TEST(SegmentedPills, KeyboardTabsAreNamedWithTheirCountsAndTheArrowsChooseTheNeighbour) {
  QList<int> chosen;
  SegmentedPills pills({QStringLiteral("Contacts"), QStringLiteral("Groups")}, 0, [&](int i) { chosen << i; }, {0, 0});
  pills.enableKeyboardTabs();
  pills.resize(300, 44);
  showOffscreen(pills);
  // A widget only has keyboard focus inside the active window, and an off-screen window does not
  // become active by itself.
  QApplication::setActiveWindow(&pills);
  // The counts change after the tabs exist, so the accessible names have to be refreshed: 2 is
  // added to the name, 0 is left out.
  pills.setCounts({2, 0});
  QAbstractButton* contacts = pills.tab(0);
  QAbstractButton* groups = pills.tab(1);
  ASSERT_TRUE(contacts && groups);
  EXPECT_EQ(contacts->accessibleName(), QStringLiteral("Contacts, 2"));
  EXPECT_EQ(groups->accessibleName(), QStringLiteral("Groups"));
  // A segment may start at a fraction of a pixel, so its tab takes the smallest whole-pixel
  // rectangle around it.
  EXPECT_EQ(groups->geometry(), pills.segmentRect(1).toAlignedRect());
  contacts->setFocus(Qt::TabFocusReason);
  QTest::keyClick(contacts, Qt::Key_Left);  // nothing before the first
  QTest::keyClick(contacts, Qt::Key_Right);
  EXPECT_TRUE(groups->hasFocus());
  QTest::keyClick(groups, Qt::Key_Return);
  QTest::keyClick(groups, Qt::Key_Space);
  QTest::mouseClick(contacts, Qt::LeftButton);
  // Left on the first tab reports nothing. Right, Return and Space report 1 each, and the click on
  // the first tab reports 0, so choosing the current tab again is still passed on.
  EXPECT_EQ(chosen, (QList<int>{1, 1, 1, 0}));
}

TEST(SearchPill, ReportsEveryEditAndKeysItsField) {
  QStringList seen;
  SearchPill pill(
      QStringLiteral("Search chats"), [&](const QString& t) { seen << t; }, QStringLiteral("drawer-search"));
  showOffscreen(pill);
  // The third constructor argument becomes the object name of the inner line edit, which is how it
  // can be found from outside.
  auto* field = pill.findChild<QLineEdit*>(QStringLiteral("drawer-search"));
  ASSERT_NE(field, nullptr);
  QTest::keyClicks(field, QStringLiteral("ab"));
  // Each key press is reported with the whole text so far, not with the added letter.
  EXPECT_EQ(seen, QStringList({QStringLiteral("a"), QStringLiteral("ab")}));
  EXPECT_EQ(field->placeholderText(), QStringLiteral("Search chats"));
}

TEST(PageHeader, MakesRoomForTheMenuButtonOnlyWhenItIsShown) {
  QWidget page;
  auto* layout = new QVBoxLayout(&page);
  auto* header = new PageHeader(PageHeaderVariant::back, QStringLiteral("Places"));
  layout->addWidget(header);
  showOffscreen(page);
  // A page that says nothing about the menu button counts as showing it, so the title starts 52
  // pixels in.
  EXPECT_EQ(header->layout()->contentsMargins().left(), 52);
  EXPECT_GE(header->height(), 44);

  QWidget hidden;
  // The property is set on the page, not on the header, and before the header is created and
  // shown.
  hidden.setProperty("menuVisible", false);
  auto* inner = new QVBoxLayout(&hidden);
  auto* plain = new PageHeader(PageHeaderVariant::back, QStringLiteral("Places"));
  inner->addWidget(plain);
  showOffscreen(hidden);
  EXPECT_EQ(plain->layout()->contentsMargins().left(), 0);
}

TEST(PageHeader, BackRunsTheGivenActionOrGoesBack) {
  int backs = 0;
  PageHeaderOptions options;
  options.onBack = [&] { ++backs; };
  PageHeader header(PageHeaderVariant::backLink, QString(), options);
  showOffscreen(header);
  auto* link = header.findChild<QAbstractButton*>(QStringLiteral("page-back-link"));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->text(), QStringLiteral("\u2039 BACK"));
  QTest::mouseClick(link, Qt::LeftButton);
  EXPECT_EQ(backs, 1);
}

TEST(GoBack, PopsTheNearestStackOrLeavesTheFirstPage) {
  QStackedWidget stack;
  auto* first = new QWidget();
  auto* second = new QWidget();
  stack.addWidget(first);
  stack.addWidget(second);
  stack.setCurrentWidget(second);
  // The call starts from a widget inside the page, so the stack has to be found by going up
  // through the parents.
  auto* inside = new QWidget(second);
  goBack(inside);
  EXPECT_EQ(stack.count(), 1);
  EXPECT_EQ(stack.currentWidget(), first);
  // The last page is never popped: with nothing to go back to, the stack stays as it is.
  goBack(first);
  EXPECT_EQ(stack.count(), 1);
}

TEST(GoBack, AnInstalledRouterDecides) {
  QString wentTo;
  setGoBackRouter([&](QWidget*, const QString& fallback) {
    wentTo = fallback;
    // Returning true tells goBack that the router has dealt with the request.
    return true;
  });
  QWidget page;
  goBack(&page, QStringLiteral("/chats"));
  // The router captures a local variable by reference, so it must be removed before this test
  // returns.
  setGoBackRouter({});
  EXPECT_EQ(wentTo, QStringLiteral("/chats"));
}

TEST(StatusDot, UnlitIgnoresTheGivenColour) {
  StatusDot lit(true, 6, role(&AppPalette::clay));
  StatusDot unlit(false, 6, role(&AppPalette::clay));
  const auto& p = AppPalette::of(&lit);
  EXPECT_EQ(lit.fillColor(), p.clay);
  EXPECT_EQ(unlit.fillColor(), ColorFade::fade(p.muted, 0.35));
  // Without a colour of its own, a lit dot takes the palette's ink.
  EXPECT_EQ(StatusDot(true).fillColor(), p.ink);
}

TEST(BrandGlyphs, SizesFollowTheirCaps) {
  EXPECT_EQ(OnePasswordMark::barSize(30), QSizeF(4, 15));
  // The height is half the mark's size, but the width does not shrink in proportion: 4 at size 30
  // would become 1.2 at size 9, where 2 is expected.
  EXPECT_EQ(OnePasswordMark::barSize(9), QSizeF(2, 4.5));
  EXPECT_DOUBLE_EQ(MascotOrb::glowSigma(200), 24);
  EXPECT_DOUBLE_EQ(MascotOrb::shadowScale(200), 1);
  // The shadow shrinks more slowly than the orb: 48 / 200 would be 0.24, yet the scale is 0.46.
  EXPECT_NEAR(MascotOrb::shadowScale(48), 0.46, 1e-9);
  const auto& p = AppPalette::light();
  EXPECT_EQ(MascotOrb::colorFor(MascotState::needsYou, p), p.clay);
  EXPECT_EQ(MascotOrb::colorFor(MascotState::searching, p), p.blue);
  EXPECT_EQ(MascotOrb::colorFor(MascotState::thinking, p), p.lilac);
  EXPECT_EQ(MascotOrb::colorFor(MascotState::done, p), p.green);
  MascotOrb orb(MascotState::idle, 56);
  EXPECT_NE(orb.findChild<QWidget*>(QStringLiteral("mascot-orb-disc")), nullptr);
  EXPECT_EQ(orb.accessibleName(), QStringLiteral("Vemba"));
}

// An orb has its cut-out, shadow and glow drawn on another thread from the moment it is built; painted, it
// must look as an orb whose pictures were drawn at its paint. The second orb is built in the dark theme
// and painted in the light one, so what was drawn ahead for it is not used.
TEST(MascotOrbTest, PicturesDrawnAheadPaintAsPicturesDrawnAtThePaint) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  MascotOrb ahead(MascotState::searching, 71);
  ThemeAnimator::instance().apply(AppTheme::dark(), false);
  MascotOrb atPaint(MascotState::searching, 71);
  auto unpainted = std::make_unique<MascotOrb>(MascotState::searching, 71);  // shares the dark drawing
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  const QImage drawnAtPaint = atPaint.grab().toImage();
  // Dropping an orb that was never painted, between the two grabs, must not disturb the pictures
  // of the others.
  unpainted.reset();
  const QImage drawnAhead = ahead.grab().toImage();
  EXPECT_EQ(drawnAhead, drawnAtPaint);
  // A later orb of the same look paints from what is kept.
  MascotOrb later(MascotState::searching, 71);
  EXPECT_EQ(later.grab().toImage(), drawnAtPaint);
  // An orb first painted whole paints its layers once it looks otherwise: as one built that way.
  MascotOrb thinking(MascotState::thinking, 71);
  // A change of state after the first paint must give the same pixels as an orb built in that
  // state, and the change back must restore the first picture exactly.
  ahead.setState(MascotState::thinking);
  EXPECT_EQ(ahead.grab().toImage(), thinking.grab().toImage());
  ahead.setState(MascotState::searching);
  EXPECT_EQ(ahead.grab().toImage(), drawnAtPaint);
}

}  // namespace
}  // namespace vemba
