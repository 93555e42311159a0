#include "core/ui/virtual_list.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>

#include "support/fake_clock.h"

namespace vemba {
namespace {

using namespace Qt::StringLiterals;

// A list of fixed-height rows: a label per row showing its key, with the heights in `heights`.
class VirtualListTest : public ::testing::Test {
protected:
  void SetUp() override {
    list.resize(400, 600);
    list.setOverscan(100);
    list.setEstimatedRowHeight(60);
    list.setRows(
        [this](int, QWidget* parent) {
          ++created;
          auto* label = new QLabel(parent);
          label->setTextInteractionFlags(Qt::TextSelectableByMouse);
          return label;
        },
        [this](QWidget* row, int index) {
          auto* label = static_cast<QLabel*>(row);
          label->setText(keys[index]);
          label->setFixedHeight(heights[static_cast<std::size_t>(index)]);
        });
    list.setAttribute(Qt::WA_DontShowOnScreen);
    list.show();
  }

  void fill(int count) {
    keys.clear();
    heights.clear();
    for (int i = 0; i < count; ++i) {
      keys.append(u"row-%1"_s.arg(i));
      heights.push_back(30 + (i * 37) % 90);  // 30..119
    }
    list.setKeys(keys);
  }

  // Every live row shows its own key at its own place, and touches the viewport's neighbourhood.
  void expectConsistent() {
    for (const QString& key : keys) {
      QWidget* row = list.rowWidget(key);
      if (!row) continue;
      EXPECT_EQ(static_cast<QLabel*>(row)->text(), key);
      EXPECT_EQ(row->geometry(), list.rowRect(key)) << key.toStdString();
      EXPECT_TRUE(row->isVisible());
      EXPECT_GT(row->geometry().bottom(), -100 - 1);
      EXPECT_LT(row->geometry().top(), 600 + 100 + 1);
    }
  }

  FakeClock clock;
  VirtualList list;
  QStringList keys;
  std::vector<int> heights;
  int created = 0;
};

TEST_F(VirtualListTest, TenThousandRowsHaveWidgetsOnlyNearTheViewport) {
  fill(10000);
  // 800 px of rows from 30 px to 119 px: at most 800 / 30 + 2 rows.
  const int bound = 800 / 30 + 2;
  EXPECT_GT(list.liveRowCount(), 0);
  EXPECT_LE(list.liveRowCount(), bound);
  EXPECT_NE(list.rowWidget(u"row-0"_s), nullptr);
  expectConsistent();

  for (int step : {37, 5000, 250000, 999999}) {
    SCOPED_TRACE(step);
    list.verticalScrollBar()->setValue(step);
    clock.flush();
    EXPECT_LE(list.liveRowCount(), bound);
    EXPECT_LE(created, bound + 48) << "widgets of rows scrolled away are reused";
    expectConsistent();
  }
  EXPECT_NE(list.rowWidget(u"row-9999"_s), nullptr) << "scrolled to the end";
  EXPECT_EQ(list.rowRect(u"row-9999"_s).bottom(), 599);
}

TEST_F(VirtualListTest, RowsThatStayKeepTheirWidgetsAcrossNewKeys) {
  fill(50);
  QWidget* first = list.rowWidget(u"row-0"_s);
  QWidget* second = list.rowWidget(u"row-1"_s);
  ASSERT_NE(first, nullptr);
  keys.removeAt(1);
  heights.erase(heights.begin() + 1);
  keys.append(u"row-x"_s);
  heights.push_back(40);
  list.setKeys(keys);
  EXPECT_EQ(list.rowWidget(u"row-0"_s), first);
  EXPECT_EQ(list.rowWidget(u"row-1"_s), nullptr);
  // The removed row's widget is hidden or serves another row now.
  if (second->isVisible()) {
    EXPECT_NE(static_cast<QLabel*>(second)->text(), u"row-1"_s);
  }
  expectConsistent();
}

TEST_F(VirtualListTest, TheRowInViewStaysPutWhenRowsAboveChange) {
  fill(400);
  list.scrollToRow(u"row-200"_s);
  list.verticalScrollBar()->setValue(list.verticalScrollBar()->value() + 10);
  clock.flush();
  const QRect before = list.rowRect(u"row-200"_s);
  ASSERT_EQ(before.top(), -10);

  // A live row just above the viewport grows (an image came in).
  QWidget* above = list.rowWidget(u"row-199"_s);
  ASSERT_NE(above, nullptr);
  ASSERT_LT(above->geometry().bottom(), 0);
  heights[199] = 300;
  above->setFixedHeight(300);
  clock.flush();
  EXPECT_EQ(list.rowRect(u"row-199"_s).height(), 300);
  EXPECT_EQ(list.rowRect(u"row-200"_s), before);

  // Far above, rows are inserted and never measured; then rows above are removed.
  for (int i = 0; i < 20; ++i) {
    keys.insert(0, u"new-%1"_s.arg(i));
    heights.insert(heights.begin(), 80);
  }
  list.setKeys(keys);
  EXPECT_EQ(list.rowRect(u"row-200"_s), before);
  keys.remove(0, 40);
  heights.erase(heights.begin(), heights.begin() + 40);
  list.setKeys(keys);
  EXPECT_EQ(list.rowRect(u"row-200"_s), before);
  expectConsistent();
}

TEST_F(VirtualListTest, ReversedOpensAtTheBottomAndFollowsNewRowsOnlyThere) {
  list.setReversed(true);
  fill(3);
  // Fewer rows than the viewport: index 0 sits at the bottom, the others above it.
  EXPECT_EQ(list.rowRect(u"row-0"_s).bottom(), 599);
  EXPECT_EQ(list.rowRect(u"row-1"_s).bottom(), list.rowRect(u"row-0"_s).top() - 1);

  fill(500);
  EXPECT_EQ(list.rowRect(u"row-0"_s).bottom(), 599) << "opens at the newest";
  keys.insert(0, u"newest"_s);
  heights.insert(heights.begin(), 50);
  list.setKeys(keys);
  EXPECT_EQ(list.rowRect(u"newest"_s).bottom(), 599) << "at the bottom, a new row scrolls into view";

  list.verticalScrollBar()->setValue(list.verticalScrollBar()->value() - 3000);
  clock.flush();
  const QString inView = [&] {
    for (const QString& key : keys)
      if (list.rowWidget(key) && list.rowRect(key).top() >= 0) return key;
    return QString();
  }();
  ASSERT_FALSE(inView.isEmpty());
  const QRect before = list.rowRect(inView);
  keys.insert(0, u"newer-still"_s);
  heights.insert(heights.begin(), 70);
  list.setKeys(keys);
  EXPECT_EQ(list.rowRect(inView), before) << "reading older messages, a new one does not move the view";
  expectConsistent();
}

// A screen reader reads the rows in their order on screen, also after rows were made as they scrolled in.
TEST_F(VirtualListTest, TheRowsShownAreReadInTheirOrderOnScreen) {
  list.setReversed(true);
  fill(200);
  auto readOrderIsScreenOrder = [&] {
    int lastTop = INT_MIN;
    int rows = 0;
    for (QObject* child : list.viewport()->children()) {
      auto* label = qobject_cast<QLabel*>(child);
      if (!label || !label->isVisible()) continue;
      if (label->y() < lastTop) return false;
      lastTop = label->y();
      ++rows;
    }
    return rows > 1;
  };
  EXPECT_TRUE(readOrderIsScreenOrder());
  for (int step = 0; step < 4; ++step) {
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->value() - 450);
    clock.flush();
    EXPECT_TRUE(readOrderIsScreenOrder()) << step;
  }
  list.verticalScrollBar()->setValue(list.verticalScrollBar()->value() + 900);
  clock.flush();
  EXPECT_TRUE(readOrderIsScreenOrder());
}

TEST_F(VirtualListTest, TextInARowCanBeSelectedWithTheMouse) {
  fill(10);
  auto* label = static_cast<QLabel*>(list.rowWidget(u"row-2"_s));
  ASSERT_NE(label, nullptr);
  const int y = label->height() / 2;
  QTest::mousePress(label, Qt::LeftButton, {}, QPoint(1, y));
  QMouseEvent move(QEvent::MouseMove, QPointF(label->width() - 1, y),
                   label->mapToGlobal(QPointF(label->width() - 1, y)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(label, &move);
  QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() - 1, y));
  EXPECT_EQ(label->selectedText(), u"row-2"_s);
}

// The pixels a widget was asked to paint, from its paint events.
struct PaintedArea : QObject {
  explicit PaintedArea(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) pixels += qint64(r.width()) * r.height();
    return false;
  }
  qint64 pixels = 0;
};

TEST_F(VirtualListTest, AListPaintingItsBackgroundMovesItsPixelsSoAScrollPaintsOnlyTheUncoveredStrip) {
  // Shown for real (not kept off screen): paints go through the window's backing store, as in the app.
  struct Case {
    const char* name;
    bool background;
  };
  for (const Case& c : {Case{"its own background and fades", true}, Case{"see-through", false}}) {
    SCOPED_TRACE(c.name);
    VirtualList shown;
    shown.setRows([](int, QWidget* parent) { return new QLabel(parent); },
                  [this](QWidget* row, int index) {
                    static_cast<QLabel*>(row)->setText(keys[index]);
                    row->setFixedHeight(40);
                  });
    if (c.background) {
      shown.setBackground([](const QWidget*) { return QColor(Qt::white); });
      shown.setEdgeFades(12, 0);
    }
    shown.resize(300, 400);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    fill(100);
    shown.setKeys(keys);
    QApplication::processEvents();
    PaintedArea painted(shown.viewport());
    shown.setOffset(shown.offset() + 30);
    QApplication::processEvents();
    const qint64 all = qint64(shown.viewport()->width()) * shown.viewport()->height();
    if (c.background) {
      // The 30 pixels uncovered, and the fade where it was moved to and where it stays.
      EXPECT_LE(painted.pixels, qint64(shown.viewport()->width()) * (30 + 2 * 12));
      QWidget* fade = shown.edgeFade(Qt::TopEdge);
      ASSERT_NE(fade, nullptr);
      EXPECT_EQ(fade->geometry(), QRect(0, 0, shown.viewport()->width(), 12));
      const QObjectList children = shown.viewport()->children();
      for (const QString& key : keys) {
        if (QWidget* row = shown.rowWidget(key)) {
          EXPECT_LT(children.indexOf(row), children.indexOf(fade));  // over the rows
        }
      }
    } else {
      EXPECT_EQ(painted.pixels, all);
    }
    for (const QString& key : keys) {
      if (QWidget* row = shown.rowWidget(key)) {
        EXPECT_EQ(row->geometry(), shown.rowRect(key)) << key.toStdString();
      }
    }
  }
}

TEST_F(VirtualListTest, TheScrollBarRepaintsWhenItsHandleMovesNotWheneverItsRangeIsSet) {
  // A row at the newest end grows every frame while an answer streams: the range and the value are set
  // each time, and the handle of a long list (at its shortest) stays where it is.
  const auto grow = [this](int by) {
    return [this, by](VirtualList& l) {
      heights[0] += by;
      l.setKeys(keys);
    };
  };
  const auto halfWay = [](VirtualList& l) { l.setOffset(l.maxOffset() / 2); };
  struct Case {
    const char* name;
    std::function<void(VirtualList&)> before, change;
    bool painted;
  };
  const QList<Case> cases = {
      {"the newest row a pixel taller", {}, grow(1), false},
      {"the newest row a list taller", {}, grow(40000), false},
      {"scrolled half way", {}, halfWay, true},
      {"half way, as many rows again below", halfWay,
       [this](VirtualList& l) {
         for (int i = 0; i < 1000; ++i) {
           keys.prepend(u"new-%1"_s.arg(i));
           heights.insert(heights.begin(), 40);
         }
         l.setKeys(keys);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualList shown;
    shown.setReversed(true);
    shown.setRows([](int, QWidget* parent) { return new QLabel(parent); },
                  [this](QWidget* row, int index) {
                    static_cast<QLabel*>(row)->setText(keys[index]);
                    row->setFixedHeight(heights[static_cast<std::size_t>(index)]);
                  });
    shown.setBackground([](const QWidget*) { return QColor(Qt::white); });
    shown.resize(300, 400);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    fill(1000);
    std::fill(heights.begin(), heights.end(), 40);
    PaintedArea first(shown.verticalScrollBar());
    shown.setKeys(keys);
    if (c.before) c.before(shown);
    // The bar shows once the list has laid it out, and is painted in the frame after.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    ASSERT_TRUE(shown.verticalScrollBar()->isVisible());
    ASSERT_GT(first.pixels, 0);
    PaintedArea painted(shown.verticalScrollBar());
    c.change(shown);
    QApplication::processEvents();
    EXPECT_EQ(painted.pixels > 0, c.painted);
  }
}

}  // namespace
}  // namespace vemba
