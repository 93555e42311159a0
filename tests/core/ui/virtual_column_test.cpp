#include "core/ui/virtual_column.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace vemba {
namespace {

using namespace Qt::StringLiterals;

// A page that scrolls as a whole: a 300 px header, then a column of rows of varied heights (a label each,
// showing its key).
class VirtualColumnTest : public ::testing::Test {
protected:
  void SetUp() override {
    area.resize(400, 600);
    area.setWidgetResizable(true);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget(page);
    header->setFixedHeight(300);
    layout->addWidget(header);
    column = new VirtualColumn(page);
    column->setEstimatedRowHeight(60);
    column->setOverscan(100);
    column->setRows(
        [this](int, QWidget* parent) {
          ++created;
          return new QLabel(parent);
        },
        [this](QWidget* row, int i) {
          static_cast<QLabel*>(row)->setText(keys[i]);
          row->setFixedHeight(30 + (keys[i].mid(4).toInt() * 37) % 90);
        });
    layout->addWidget(column);
    layout->addStretch(1);
    area.setWidget(page);
    area.setAttribute(Qt::WA_DontShowOnScreen);
    area.show();
  }

  void setKeys(int from, int to) {
    keys.clear();
    for (int i = from; i < to; ++i) keys.append(u"row-%1"_s.arg(i));
    column->setKeys(keys);
    settle();
  }
  void settle() {
    for (int i = 0; i < 4; ++i) clock.flush();
  }
  void scrollTo(int y) {
    area.verticalScrollBar()->setValue(y);
    settle();
  }
  // Every row with a widget shows its own key at its own place, near the viewport.
  void expectConsistent() {
    const int top = area.verticalScrollBar()->value() - column->y();
    for (int i = 0; i < column->count(); ++i) {
      QWidget* row = column->rowWidget(i);
      if (!row) continue;
      EXPECT_EQ(static_cast<QLabel*>(row)->text(), keys[i]);
      EXPECT_EQ(row->geometry(), column->rowRect(i)) << i;
      EXPECT_LT(row->y(), top + area.viewport()->height() + 200) << i;
      EXPECT_GT(row->y() + row->height(), top - 200) << i;
    }
  }

  FakeClock clock;
  QScrollArea area;
  VirtualColumn* column = nullptr;
  QStringList keys;
  int created = 0;
};

TEST_F(VirtualColumnTest, OnlyRowsNearTheViewportHaveWidgetsAndTheRowsInViewKeepTheirPlace) {
  setKeys(0, 5000);
  EXPECT_GT(column->liveRowCount(), 0);
  EXPECT_LT(column->liveRowCount(), 30);
  expectConsistent();
  // Scrolled into the middle: the row at the viewport's top stays there while the rows around it are
  // measured, since only rows below it change their heights from the estimate.
  scrollTo(150'000);
  const int top = area.verticalScrollBar()->value() - column->y();
  int first = 0;
  while (first < column->count() && column->rowRect(first).bottom() < top) ++first;
  ASSERT_TRUE(column->rowWidget(first));
  const QRect before = column->rowRect(first);
  scrollTo(area.verticalScrollBar()->value() + 1);
  scrollTo(area.verticalScrollBar()->value() - 1);
  EXPECT_EQ(column->rowRect(first), before);
  expectConsistent();
  // To the end: the last row is in view, widgets stay few and were handed on rather than made anew.
  for (int i = 0; i < 4; ++i) scrollTo(area.verticalScrollBar()->maximum());
  QWidget* last = column->rowWidget(column->count() - 1);
  ASSERT_TRUE(last);
  EXPECT_TRUE(area.viewport()->rect().contains(QRect(last->mapTo(area.viewport(), QPoint()), last->size())));
  EXPECT_LT(column->liveRowCount(), 30);
  EXPECT_LT(created, 120);
  expectConsistent();
}

TEST_F(VirtualColumnTest, ARowWhoseKeyStaysKeepsItsWidgetWhereverItMoves) {
  setKeys(0, 20);
  QWidget* third = column->rowWidget(3);
  ASSERT_TRUE(third);
  keys = {u"row-3"_s, u"row-100"_s, u"row-0"_s};
  column->setKeys(keys);
  settle();
  EXPECT_EQ(column->rowWidget(0), third);
  EXPECT_EQ(column->count(), 3);
  expectConsistent();
  column->setKeys({});
  settle();
  EXPECT_EQ(column->liveRowCount(), 0);
  EXPECT_EQ(column->heightForWidth(400), 0);
}

// Laid on its side, as a row of chips that scrolls sideways: items of their own widths one after another,
// widgets only near the viewport, the scroll area told the whole width so the last item can be reached.
TEST(VirtualRowTest, ItemsLieLeftToRightAndOnlyThoseNearTheViewportHaveWidgets) {
  FakeClock clock;
  QScrollArea area;
  area.resize(300, 40);
  area.setWidgetResizable(true);
  area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* row = new VirtualColumn;
  row->setOrientation(Qt::Horizontal);
  row->setSpacing(6);
  row->setOverscan(100);
  row->setEstimatedRowHeight(50);
  area.setWidget(row);
  const auto widthOf = [](int i) { return 40 + (i * 37) % 60; };
  row->setRows([widthOf](int i, QWidget* parent) {
    auto* chip = new QLabel(u"chip-%1"_s.arg(i), parent);
    chip->setFixedSize(widthOf(i), 24);
    return chip;
  });
  constexpr int kChips = 1000;
  row->setCount(kChips);
  area.setAttribute(Qt::WA_DontShowOnScreen);
  area.show();
  for (int i = 0; i < 4; ++i) clock.flush();

  EXPECT_LT(row->liveRowCount(), 20);
  ASSERT_TRUE(row->rowWidget(0) && row->rowWidget(1));
  EXPECT_EQ(row->rowWidget(0)->geometry(), QRect(0, (row->height() - 24) / 2, widthOf(0), 24)) << "centred across";
  EXPECT_EQ(row->rowWidget(1)->x(), widthOf(0) + 6);
  EXPECT_FALSE(row->rowWidget(kChips / 2));

  QScrollBar* bar = area.horizontalScrollBar();
  for (int pass = 0; pass < 4; ++pass) {
    bar->setValue(bar->maximum());
    for (int i = 0; i < 4; ++i) clock.flush();
  }
  QWidget* last = row->rowWidget(kChips - 1);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->geometry().right(), row->width() - 1) << "the row ends with its last item";
  EXPECT_TRUE(area.viewport()->rect().contains(QRect(last->mapTo(area.viewport(), QPoint()), last->size())));
  EXPECT_FALSE(row->rowWidget(0));
  EXPECT_LT(row->liveRowCount(), 20);
}

}  // namespace
}  // namespace vemba
