/*
 * Checks how For You content is fitted into a given height, first as plain arithmetic and then on
 * real widgets. The plan functions decide which rows show and with what gap, which messages of a
 * block stay, and how many lines each block may keep. The FitLayoutsTest cases then build widgets,
 * resize them and read back geometry, visibility and shown texts. Sizes come from FitBox children
 * or from the measured line height, so no font height is hard-coded.
 */
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/app_fonts.h"
#include "core/design/text_style.h"
#include "core/widgets/widget_paint.h"
#include "features/foryou/presentation/fit/fit_layouts.h"
#include "features/foryou/presentation/fit/fit_plans.h"

namespace vemba {
namespace {

// A child of a fixed natural height.
class FitBox : public QWidget {
public:
  explicit FitBox(int height, QString name = {}) : height_(height) { setObjectName(name); }
  QSize sizeHint() const override { return {100, height_}; }

private:
  int height_;
};

PaletteText::Style fitTextStyle(qreal size = 13) { return PaletteText::Style{dmSans(size), role(&AppPalette::ink), 1.4, 0}; }

class FitLayoutsTest : public ::testing::Test {
protected:
  // Line heights are measured with the app's own fonts, so these must be installed first. A failed
  // assertion here makes GoogleTest skip the test body.
  void SetUp() override { ASSERT_TRUE(installAppFonts(false)); }
};

TEST(FitRowsPlanTest, GapsShrinkThenRowsGiveWayToTheMoreChild) {
  struct Case {
    const char* what;
    qreal header;
    QList<qreal> rows;
    qreal more;  // height of every more child
    qreal maxHeight;
    int shown;
    int hidden;
    qreal gap;
  };
  // Each shown row has one gap after it, even the last: three rows of 20 at gap 10 need 90. Gaps
  // shrink to 6 before a row goes, as in 60 + 3 * 6 = 78. With two of four rows, 90 - 60 - 14
  // leaves 16, so 8 for each gap. One row of 10 with a more child of 10 in 60 leaves 40, which is
  // capped at 15.
  const Case cases[] = {
      {"room to spare: gap 10", 0, {20, 20, 20}, 14, 100, 3, 0, 10},
      {"exactly at 10", 0, {20, 20, 20}, 14, 90, 3, 0, 10},
      {"gaps fill the height exactly", 0, {20, 20, 20}, 14, 80, 3, 0, 20.0 / 3},
      {"at 6 still fits", 0, {20, 20, 20}, 14, 78, 3, 0, 6},
      {"two of four with the more child for 2", 0, {30, 30, 30, 30}, 14, 90, 2, 2, 8},
      {"gap never above 15", 0, {10, 100, 100}, 10, 60, 1, 2, 15},
      {"header takes its share first", 30, {20, 20}, 10, 80, 1, 1, 15},
      {"no row fits: only the more child", 0, {50, 50}, 20, 40, 0, 2, 10},
      {"no rows: nothing hidden", 30, {}, 14, 100, 0, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FitRowsPlan plan = planFitRows(c.header, c.rows, [&](int) { return c.more; }, c.maxHeight);
    EXPECT_EQ(plan.shownRows, c.shown);
    EXPECT_EQ(plan.hiddenRows, c.hidden);
    EXPECT_NEAR(plan.rowGap, c.gap, 1e-9);
    // With all rows shown, a gap below 10 was shrunk to fit, so the plan has to use up the height
    // exactly.
    if (c.hidden == 0 && plan.rowGap < 10) {
      EXPECT_NEAR(plan.totalHeight, c.maxHeight, 1e-9);
    }
  }
}

TEST(MessageLinesPlanTest, TheNewestMessagesStayAndTheFirstShownIsCut) {
  struct Case {
    const char* what;
    QList<int> lead;
    QList<int> follow;
    std::optional<int> cap;
    int first;
    int firstLines;  // 0 = whole
    int natural;
  };
  // Lead is a message's line count when it is the first shown, follow its count after another.
  // Natural ignores the cap: 1 + 1 + 4 = 6 in the third row. With lead 2, follow 1 and cap 3, the
  // last two messages take one line each, which leaves message 0 one of its two lines.
  const Case cases[] = {
      {"five messages, no cap: the last three whole", {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, std::nullopt, 2, 0, 3},
      {"cap 2 drops the oldest shown", {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, 2, 3, 0, 3},
      {"a cap below the last message's lines shows it alone, cut", {1, 1, 4}, {1, 1, 4}, 2, 2, 2, 6},
      {"cap 1 on a long last message", {1, 3}, {1, 3}, 1, 1, 1, 4},
      {"the lead form is longer: it is cut to what is left", {2, 2, 2}, {1, 1, 1}, 3, 0, 1, 4},
      {"a cap above the need changes nothing", {1, 2}, {1, 2}, 9, 0, 0, 3},
      {"no messages", {}, {}, 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MessageLinesPlan plan = planMessageLines(c.lead, c.follow, c.cap);
    EXPECT_EQ(plan.first, c.first);
    EXPECT_EQ(plan.firstLines, c.firstLines);
    EXPECT_EQ(plan.naturalLines, c.natural);
  }
}

TEST(LineCapSearchTest, LaterBlocksGiveUpLinesFirstWithinBoundedPasses) {
  // The rows fit when the blocks' lines (each at most its cap) add up to the limit.
  struct Case {
    const char* what;
    QList<int> natural;
    int limit;
    QList<std::optional<int>> caps;
    bool fitted;
  };
  // Caps are applied from the last block backwards. For limit 11 the first two keep 4 + 4, so 3 is
  // the largest cap for the last. For limit 5 the later two fall to one line and the first gets 3.
  // Three blocks need at least 3 lines, so limit 2 ends unfitted.
  const Case cases[] = {
      {"fits uncapped", {2, 2}, 9, {std::nullopt, std::nullopt}, true},
      {"capping the last is enough: largest cap that fits", {4, 4, 6}, 11, {std::nullopt, std::nullopt, 3}, true},
      {"every later block at one line, the first searched", {4, 4, 6}, 5, {3, 1, 1}, true},
      {"nothing fits: all at one line", {4, 4, 6}, 2, {1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fits = [&](const QList<std::optional<int>>& caps) {
      int sum = 0;
      for (int i = 0; i < int(caps.size()); ++i) sum += caps[i] ? std::min(*caps[i], c.natural[i]) : c.natural[i];
      return sum <= c.limit;
    };
    const LineCapSearch search = searchLineCaps(int(c.natural.size()), [&](int i) { return c.natural[i]; }, fits);
    EXPECT_EQ(search.caps, c.caps);
    EXPECT_EQ(search.fitted, c.fitted);
    EXPECT_LE(search.passes, maxLineCapPasses(c.natural));
  }
}

TEST(WholeLinesTest, HalfAPixelOfSlackAndNothingForUnbounded) {
  // A height 0.4 short of a line still counts as one and 0.6 short does not, which absorbs heights
  // rounded to whole pixels.
  EXPECT_EQ(wholeLinesIn(19.6, 20), 1);
  EXPECT_EQ(wholeLinesIn(19.4, 20), 0);
  EXPECT_EQ(wholeLinesIn(8, 20), 0);
  EXPECT_EQ(wholeLinesIn(60, 20), 3);
  EXPECT_EQ(wholeLinesIn(std::numeric_limits<qreal>::infinity(), 20), 0);
}

TEST_F(FitLayoutsTest, FitRowsPlacesTheShownRowsAndTheMoreChildForTheHiddenCount) {
  struct Case {
    int height;
    QStringList visible;
    QList<int> tops;
  };
  // Header 20, four rows of 30, more children of 14.
  const Case cases[] = {
      {200, {"header", "row1", "row2", "row3", "row4"}, {0, 20, 60, 100, 140}},
      {164, {"header", "row1", "row2", "row3", "row4"}, {0, 20, 56, 92, 128}},
      {110, {"header", "row1", "row2", "more2"}, {0, 20, 58, 96}},
      {40, {"header", "more4"}, {0, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    QList<QWidget*> rows;
    for (int i = 1; i <= 4; ++i) rows.append(new FitBox(30, QStringLiteral("row%1").arg(i)));
    ForYouFitRows fit(new FitBox(20, QStringLiteral("header")), rows,
                      [](int hidden) { return new FitBox(14, QStringLiteral("more%1").arg(hidden)); });
    fit.resize(300, c.height);
    // The widget is never shown, and Qt holds back resize events from a hidden widget, so the
    // layout is called directly. The loop below asks isHidden for the same reason: isVisible would
    // be false for every child.
    fit.layOut(300, c.height);
    QStringList visible;
    QList<int> tops;
    for (QObject* child : fit.children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (w && !w->isHidden()) {
        visible.append(w->objectName());
        tops.append(w->y());
      }
    }
    EXPECT_EQ(visible, c.visible);
    EXPECT_EQ(tops, c.tops);
  }
}

TEST_F(FitLayoutsTest, MessageBlocksGiveUpLinesLastFirstAndTheUnreadPrefixMoves) {
  // Three digest rows, each a block of messages; at each height the later blocks give up lines first.
  struct Case {
    int height;
    QList<QStringList> shown;  // per block
  };
  // A newline separates two messages, and the unread count stands before the block's first one.
  // Once five and six are dropped it has to move on to seven.
  const QString texts[] = {QStringLiteral("one\ntwo"), QStringLiteral("three\nfour"),
                           QStringLiteral("2 unread \u00b7 five\nsix\nseven")};
  const PaletteText::Style style = fitTextStyle();
  const int line = int(std::ceil(PaletteText(QString(), style).lineHeight()));
  // The 30 is a gap of 10 for each of the three rows; the rest is lines. Seven lines hold
  // everything, five leave the last block one, and four also take one from the middle block.
  const Case cases[] = {
      {line * 7 + 30, {{"one", "two"}, {"three", "four"}, {"2 unread \u00b7 five", "six", "seven"}}},
      {line * 5 + 30, {{"one", "two"}, {"three", "four"}, {"2 unread \u00b7 seven"}}},
      {line * 4 + 30, {{"one", "two"}, {"four"}, {"2 unread \u00b7 seven"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    auto budget = std::make_shared<ForYouLineBudget>();
    QList<QWidget*> rows;
    QList<ForYouMessageLines*> blocks;
    for (int i = 0; i < 3; ++i) {
      auto* block = new ForYouMessageLines(texts[i], style, budget, i);
      blocks.append(block);
      rows.append(block);
    }
    auto* fit = new ForYouFitRows(nullptr, rows, [](int) { return new FitBox(10); });
    ForYouFitBudget budgeted(budget, fit);
    budgeted.resize(600, c.height);
    budgeted.show();
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(fit->allRowsShown());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(blocks[i]->shownTexts(), c.shown[i]) << "block " << i;
    EXPECT_LE(budgeted.lastSearch().passes, maxLineCapPasses({2, 2, 3}));
  }
}

TEST_F(FitLayoutsTest, FitOrShortHidesItsPartsOnlyWhenTheContentIsTooTall) {
  struct Case {
    int height;
    bool isShort;
    int contentHeight;
  };
  // A foldable part of 100 and actions of 40 that always stay.
  const Case cases[] = {{200, false, 200}, {140, false, 140}, {139, true, 139}, {30, true, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* part = new ForYouHideWhenShort(new FitBox(100));
    column->addWidget(part);
    column->addWidget(new FitBox(40));
    ForYouFitOrShort fit(content);
    EXPECT_EQ(fit.heightForWidth(300), 140) << "the natural height counts every part";
    fit.resize(300, c.height);
    fit.show();
    EXPECT_EQ(fit.isShort(), c.isShort);
    EXPECT_EQ(part->hiddenWhenShort(), c.isShort);
    EXPECT_EQ(content->height(), c.contentHeight);
    EXPECT_EQ(fit.heightForWidth(300), 140) << "a hidden part still reports its full height";
  }
}

TEST_F(FitLayoutsTest, HeadThenFillGivesTheFillWhatTheHeadLeaves) {
  struct Case {
    int height;
    int fillTop;
    int fillHeight;
  };
  // The fill starts where the head ends or at the bottom edge, whichever comes first, so at 50 it
  // starts at 50 with no height. Its own hint of 300 plays no part.
  const Case cases[] = {{200, 80, 120}, {80, 80, 0}, {50, 50, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    auto* head = new FitBox(80);
    auto* fill = new FitBox(300);
    ForYouHeadThenFill layout(head, fill);
    layout.resize(300, c.height);
    layout.show();
    EXPECT_EQ(head->geometry(), QRect(0, 0, 300, 80)) << "the head keeps its height; the bounds cut it";
    EXPECT_EQ(fill->geometry(), QRect(0, c.fillTop, 300, c.fillHeight));
  }
}

TEST_F(FitLayoutsTest, FillTextShowsTheWholeLinesItsHeightHolds) {
  const PaletteText::Style style = fitTextStyle(14);
  const QString longText = QStringLiteral("A body long enough to wrap over many lines of a narrow card. ").repeated(6);
  const qreal line = PaletteText(QString(), style).lineHeight();
  struct Case {
    qreal heightInLines;
    int shown;
  };
  const Case cases[] = {{0.3, 0}, {1.0, 1}, {2.6, 2}, {5.0, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heightInLines);
    ForYouFillText text(longText, style);
    // Rounding can leave the height up to half a pixel short of its whole lines, yet one or five
    // lines must still show in full. At 2.6 lines the partial third is left out.
    text.resize(220, int(std::round(c.heightInLines * line)));
    text.show();
    EXPECT_EQ(text.shownLines(), c.shown);
    EXPECT_EQ(text.text()->isHidden(), c.shown == 0);
  }
  ForYouFillText unbounded(longText, style);
  EXPECT_EQ(unbounded.heightForWidth(220), int(std::ceil(3 * line))) << "three lines when nothing bounds it";
}

}  // namespace
}  // namespace vemba
