/*
 * Tests a drifting row of repeated items, a keyboard fade and a slide-in that runs once. Positions
 * in the row go on in both directions and wrap onto a few items, and widgets are built only near
 * the view. With items 100 wide and a gap of 8, an item's x is its position times 108 minus the
 * offset. A press, a hover or a focused item holds the drift, which resumes 3 seconds after the
 * hold ends. The row tests show their windows without putting them on screen and move time with
 * FakeClock.
 */
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "core/ui/accessibility.h"
#include "core/ui/animation_controller.h"
#include "core/ui/tab_order.h"
#include "core/widgets/draft_scroll.h"
#include "core/widgets/drifting_row.h"
#include "core/widgets/fade_in_slide.h"
#include "core/widgets/keyboard_aware.h"
#include "support/fake_clock.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

TEST(DriftingRowOrder, RepeatsTheItemsInOrderOnBothSidesOfTheStart) {
  QStringList right, left;
  // Marks first-pass positions with a star. Only 0 to 2 have one, and negative positions count
  // back from the last item: -1 gives 2, where a plain -1 % 3 would give -1.
  for (qint64 p = 0; p < 7; ++p)
    right.append(QString::number(DriftingRow::indexAt(p, 3)) +
                 (DriftingRow::firstPassAt(p, 3) ? QStringLiteral("*") : QString()));
  for (qint64 p = -1; p >= -7; --p)
    left.append(QString::number(DriftingRow::indexAt(p, 3)) +
                (DriftingRow::firstPassAt(p, 3) ? QStringLiteral("*") : QString()));
  EXPECT_EQ(right.join(u' '), QStringLiteral("0* 1* 2* 0 1 2 0"));
  EXPECT_EQ(left.join(u' '), QStringLiteral("2 1 0 2 1 0 2"));
}

struct DriftingRowTest : ::testing::Test {
  FakeClock clock;
  QWidget window;
  DriftingRow* row = nullptr;
  int built = 0;

  void SetUp() override {
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(400, 60);
    row = new DriftingRow(
        3,
        [this](int index, bool first, QWidget* parent) -> QWidget* {
          ++built;
          auto* label =
              new QLabel(QStringLiteral("item %1%2").arg(index).arg(first ? QStringLiteral("*") : QString()), parent);
          label->setFixedSize(100, 30);
          return label;
        },
        DriftingRow::Options{}, &window);
    row->setGeometry(0, 0, 400, 40);
    window.show();
    clock.flush();
  }
  // Runs even when a test stops at a failed ASSERT, so reduced motion does not leak into later
  // tests.
  void TearDown() override { Motion::setReduceMotion(false); }
};

TEST_F(DriftingRowTest, StartsAfterTheLeadInAndBuildsOnlyWhatIsNearTheView) {
  EXPECT_DOUBLE_EQ(row->offset(), -20);
  // The start sits 20 in; the end of the previous cycle shows before it.
  EXPECT_EQ(row->itemAt(0)->x(), 20);
  // One item and one gap to the left: 20 - 8 - 100 = -88, so its last 12 pixels show.
  EXPECT_EQ(row->itemAt(-1)->x(), 20 - 8 - 100);
  EXPECT_EQ(static_cast<QLabel*>(row->itemAt(-1))->text(), QStringLiteral("item 2"));
  EXPECT_EQ(static_cast<QLabel*>(row->itemAt(3))->text(), QStringLiteral("item 0"));
  EXPECT_LT(row->builtPositions().size(), 10);
  // At 108 per item this passes about 925 positions. The set kept must stay small wherever the row
  // stands, and the total ever built must stay below 1000.
  row->scrollBy(100000);
  EXPECT_LT(row->builtPositions().size(), 10);
  EXPECT_LT(built, 1000);
}

TEST_F(DriftingRowTest, DriftsAt24PerSecondWhateverTheFrames) {
  ASSERT_TRUE(row->drifting());
  const qreal start = row->offset();
  // tick takes the time since the drift began, not a step: 0.1 s gives 2.4, and the second of
  // frames below ends at 24, not at 26.4.
  row->tick(100ms);
  EXPECT_NEAR(row->offset() - start, 2.4, 1e-9);
  clock.advance(1000ms);  // frames from the ticker
  EXPECT_NEAR(row->offset() - start, 24.0, 0.5);
}

TEST_F(DriftingRowTest, AHoldStopsAtOnceAndResumesThreeSecondsAfterTheLastLetGo) {
  QTest::mousePress(row, Qt::LeftButton, {}, QPoint(200, 20));
  EXPECT_TRUE(row->held());
  EXPECT_FALSE(row->drifting());
  const qreal at = row->offset();
  QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(200, 20));
  clock.advance(2000ms);
  EXPECT_EQ(row->offset(), at);
  // The second press starts the wait anew. The first release was 2 s ago, so counting from it
  // would set the row moving within the 2999 ms below.
  QTest::mousePress(row->itemAt(0), Qt::LeftButton);  // a press on an item holds too
  QTest::mouseRelease(row->itemAt(0), Qt::LeftButton);
  clock.advance(2999ms);
  EXPECT_FALSE(row->drifting());
  clock.advance(1ms);
  EXPECT_TRUE(row->drifting());
  // The first frame after the restart moves by the time since then only.
  clock.advance(100ms);
  // 24 * 0.1 = 2.4; had the pause counted as well, its 5 s would have added 120.
  EXPECT_NEAR(row->offset() - at, 2.4, 0.5);
}

// A pill reached with Tab comes whole into view, clear of what covers the row's edges, and stays still.
TEST_F(DriftingRowTest, AFocusedItemScrollsFullyIntoViewAndHoldsTheRow) {
  QWidget host;
  host.setAttribute(Qt::WA_DontShowOnScreen);
  host.resize(400, 60);
  DriftingRow::Options options;
  // In a row 260 wide, these two leave 20 to 232 for a focused pill.
  options.coveredLeft = 20;
  options.coveredRight = 28;
  auto* buttons = new DriftingRow(
      3,
      [](int index, bool, QWidget* parent) -> QWidget* {
        auto* button = new QPushButton(QStringLiteral("pill %1").arg(index), parent);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setFixedSize(100, 30);
        return button;
      },
      options, &host);
  buttons->setGeometry(0, 0, 260, 40);
  host.show();
  QApplication::setActiveWindow(&host);
  clock.flush();
  // Only the first copies take the focus from the keyboard.
  EXPECT_EQ(buttons->itemAt(-1)->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(buttons->itemAt(3)->focusPolicy(), Qt::NoFocus);
  // Pills 0 and 2 start 216 apart and cannot both fit in those 212 pixels, so going 2, 0, 1 makes
  // the row scroll both ways.
  for (qint64 position : {qint64(2), qint64(0), qint64(1)}) {
    QWidget* item = buttons->itemAt(position);
    ASSERT_TRUE(item) << position;
    item->setFocus(Qt::TabFocusReason);
    clock.flush();
    EXPECT_GE(item->x(), 20) << position;
    EXPECT_LE(item->x() + item->width(), 260 - 28) << position;
    EXPECT_TRUE(buttons->held()) << position;
  }
  const qreal at = buttons->offset();
  clock.advance(5000ms);
  EXPECT_EQ(buttons->offset(), at) << "no drift while a pill has the focus";
  buttons->itemAt(1)->clearFocus();
  // The 3 s wait after the focus has left, and 100 ms to spare.
  clock.advance(3100ms);
  EXPECT_TRUE(buttons->drifting());
}

// Long after the row drifted past its first copies, Tab still visits each item once, each whole on
// screen, and then leaves the row.
TEST_F(DriftingRowTest, TabVisitsEachItemOnceHoweverFarTheRowDrifted) {
  TabOrder::install(*qApp);
  QWidget host;
  host.setAttribute(Qt::WA_DontShowOnScreen);
  host.resize(400, 60);
  auto* before = new QPushButton(QStringLiteral("before"), &host);
  auto* after = new QPushButton(QStringLiteral("after"), &host);
  before->setGeometry(0, 0, 60, 40);
  after->setGeometry(340, 0, 60, 40);
  auto* pills = new DriftingRow(
      3,
      [](int index, bool, QWidget* parent) -> QWidget* {
        auto* button = new QPushButton(QStringLiteral("pill %1").arg(index), parent);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setFixedSize(100, 30);
        return button;
      },
      DriftingRow::Options{}, &host);
  pills->setGeometry(70, 0, 260, 40);
  host.show();
  QApplication::setActiveWindow(&host);
  clock.advance(60s);  // some 1,400 px: the first copies are long gone
  // Positions 0 to 2 are no longer built, so Tab has to land on later copies.
  ASSERT_GT(pills->builtPositions().first(), 3);
  before->setFocus(Qt::TabFocusReason);
  QStringList visited;
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    clock.flush();
    auto* now = qobject_cast<QPushButton*>(QApplication::focusWidget());
    ASSERT_TRUE(now) << i;
    visited << now->text();
    // Leaves before the bounds checks, since this button's x is measured in the host, not in the
    // row.
    if (now == after) break;
    EXPECT_GE(now->x(), 0) << i;
    EXPECT_LE(now->x() + now->width(), pills->width()) << i;
  }
  // Which pill comes first depends on where the row stands, so the names are sorted and only the
  // set is compared.
  QStringList items = visited.mid(0, 3);
  items.sort();
  EXPECT_EQ(items, QStringList({"pill 0", "pill 1", "pill 2"})) << visited.join(u',').toStdString();
  EXPECT_EQ(visited.value(3), QStringLiteral("after"));
}

// A screen reader reads each item once: the repeated copies around the first ones are left out.
TEST_F(DriftingRowTest, EachItemIsReadOnce) {
  installAccessibility();
  auto* pills = new DriftingRow(
      3,
      [](int index, bool, QWidget* parent) -> QWidget* {
        auto* button = new QPushButton(QStringLiteral("pill %1").arg(index), parent);
        button->setFixedSize(100, 30);
        return button;
      },
      DriftingRow::Options{}, &window);
  pills->setGeometry(0, 0, 400, 40);
  pills->show();
  clock.flush();
  ASSERT_TRUE(pills->itemAt(-1) && pills->itemAt(3)) << "the copies are there to be seen";
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(pills);
  ASSERT_TRUE(read);
  QStringList names;
  for (int i = 0; i < read->childCount(); ++i) {
    QAccessibleInterface* child = read->child(i);
    ASSERT_TRUE(child);
    EXPECT_EQ(read->indexOfChild(child), i);
    names << child->text(QAccessible::Name);
  }
  names.sort();
  EXPECT_EQ(names, (QStringList{"pill 0", "pill 1", "pill 2"}));
}

TEST_F(DriftingRowTest, ThePointerOverTheRowHoldsItUntilItLeaves) {
  // Sent by hand because no real pointer moves here; the row counts as hovered until the Leave
  // event below.
  QEnterEvent enter(QPointF(200, 20), QPointF(200, 20), row->mapToGlobal(QPointF(200, 20)));
  QCoreApplication::sendEvent(row, &enter);
  EXPECT_FALSE(row->drifting());
  QTest::mousePress(row, Qt::LeftButton, {}, QPoint(200, 20));
  QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(200, 20));
  // Well past the 3 s wait that the release would otherwise start; under the pointer that wait
  // begins only with the Leave event.
  clock.advance(10s);
  EXPECT_FALSE(row->drifting());  // a click does not resume it under the pointer
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(row, &leave);
  clock.advance(2999ms);
  EXPECT_FALSE(row->drifting());
  clock.advance(1ms);
  EXPECT_TRUE(row->drifting());
}

TEST_F(DriftingRowTest, ReducedMotionNeverDriftsButTheRowStillScrollsByHand) {
  Motion::setReduceMotion(true);
  // The row already exists, so syncMotion makes it take up the changed setting.
  row->syncMotion();
  EXPECT_FALSE(row->drifting());
  const qreal at = row->offset();
  QTest::mousePress(row, Qt::LeftButton, {}, QPoint(300, 20));
  // The move has to report the left button as held to count as a drag. Going from 300 to 250 pulls
  // the content 50 to the left, which adds 50 to the offset.
  QMouseEvent move(QEvent::MouseMove, QPointF(250, 20), row->mapToGlobal(QPointF(250, 20)), Qt::NoButton,
                   Qt::LeftButton, {});
  QCoreApplication::sendEvent(row, &move);
  QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(250, 20));
  EXPECT_DOUBLE_EQ(row->offset(), at + 50);
  clock.advance(5s);
  EXPECT_FALSE(row->drifting());
  Motion::setReduceMotion(false);
  row->syncMotion();
  EXPECT_TRUE(row->drifting());
}

// An item of one colour: the shared one while it is valid, else its palette's.
class Swatch : public QWidget {
public:
  // Keeps only a pointer, so the colour must be alive whenever the item paints. A change to it
  // triggers no repaint, which lets a test alter the look without the row noticing.
  Swatch(const QColor* shared, QWidget* parent) : QWidget(parent), shared_(shared) { setFixedSize(sizeHint()); }
  QSize sizeHint() const override { return {100, 30}; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), shared_->isValid() ? *shared_ : palette().color(QPalette::Window));
  }

private:
  const QColor* shared_;
};

struct DriftingRowPictureTest : ::testing::Test {
  FakeClock clock;
  QWidget window;
  QColor shared = Qt::red;
  DriftingRow* row = nullptr;

  void SetUp() override {
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(400, 60);
    row = new DriftingRow(
        3, [this](int, bool, QWidget* parent) -> QWidget* { return new Swatch(&shared, parent); }, DriftingRow::Options{},
        &window);
    row->setGeometry(0, 0, 400, 40);
    window.show();
    clock.flush();
  }
  // What the row shows at a point, drawn at twice the pixel density on white.
  QColor shownAt(int x) const {
    // Twice the size with a ratio of 2 keeps the drawing in the row's own coordinates, so only the
    // pixel lookup doubles x and y. DrawChildren alone leaves out the row's background, so the
    // gaps stay white.
    QImage image(row->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    row->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(x * 2, 20 * 2);
  }
};

// The items stand still in the row's picture while it moves; a change of their look shows once the row
// sees it (their palette) or is told (anything it cannot see).
TEST_F(DriftingRowPictureTest, DrawsTheItemsWhereTheySitAndRedrawsThemWhenTheirLookChanges) {
  // Item 0 spans 20..120, the one before it ends at 12.
  EXPECT_EQ(shownAt(70), QColor(Qt::red));
  EXPECT_EQ(shownAt(16), QColor(Qt::white));
  row->scrollBy(5);  // the gap is now 7..15
  EXPECT_EQ(shownAt(16), QColor(Qt::red));
  EXPECT_EQ(shownAt(10), QColor(Qt::white));

  shared = Qt::green;
  EXPECT_EQ(shownAt(70), QColor(Qt::red)) << "the items are not painted again on every frame";
  row->refreshPicture();
  EXPECT_EQ(shownAt(70), QColor(Qt::green));

  // An invalid colour makes Swatch fall back to its palette, so the setPalette below changes its
  // look. No refreshPicture() follows that one, since the row notices a palette change by itself.
  shared = QColor();
  row->refreshPicture();
  QWidget* first = row->itemAt(0);
  QPalette yellow = first->palette();
  yellow.setColor(QPalette::Window, Qt::yellow);
  first->setPalette(yellow);
  EXPECT_EQ(shownAt(70), QColor(Qt::yellow));
}

TEST(KeyboardFadeTest, FadesBy60PercentOfTheTallestKeyboardRisingAndLinearlyFalling) {
  KeyboardFade fade;
  // The calls build on one another. The numbers fit a tallest height of 300: rising, the opacity
  // reaches 0 at 60% of it, 180; falling, 150 gives 1 - 150 / 300 = 0.5.
  EXPECT_EQ(fade.update(0), 1);
  fade.update(90);
  EXPECT_GT(fade.opacity(), 0);
  EXPECT_EQ(fade.update(180), 0);
  EXPECT_EQ(fade.update(250), 0);
  EXPECT_DOUBLE_EQ(fade.update(150), 0.5);
  EXPECT_EQ(fade.update(0), 1);
}

TEST(MotionWidgets, FadeInSlideRunsOnce) {
  FakeClock clock;
  QWidget window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  auto* layout = new QVBoxLayout(&window);
  auto* label = new QLabel(QStringLiteral("hello"));
  auto* fade = new FadeInSlide(label, 400ms, 16, &window);
  layout->addWidget(fade);
  auto* draft = new QLabel(QStringLiteral("short"));
  auto* scroll = new DraftScroll(draft, 240, &window);
  layout->addWidget(scroll);
  window.resize(300, 600);
  window.show();
  clock.flush();
  // The clock has not been advanced yet, so the slide is still at its start, with the label 16
  // lower than where it ends.
  EXPECT_EQ(fade->progress(), 0);
  EXPECT_EQ(label->y(), 16);
  clock.advance(400ms);
  EXPECT_EQ(fade->progress(), 1);
  EXPECT_EQ(label->y(), 0);
  fade->hide();
  fade->show();
  EXPECT_EQ(fade->progress(), 1);  // not again

  EXPECT_EQ(scroll->objectName(), QStringLiteral("draft-scroll"));
}

}  // namespace
}  // namespace vemba
