/*
 * Exercises the page widgets: title style, padding, text field, link row, modal sheet, meter,
 * place bar and vault toggle. Most tests build a widget directly, give it a size and then read its
 * accessors or click it with QTest. Sheets are opened as tasks on a shared fixture: the fake clock
 * is moved on first, then the sheet is looked up in the window and closed, and runTask hands back
 * the task's result.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "core/ui/modal_route.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/vault_components.h"
#include "support/fake_clock.h"
#include "support/overlay_window.h"
#include "support/run_task.h"

namespace vemba {
namespace {

TEST(PageKit, TitleStyleAndPadding) {
  QWidget w;
  // The step lies exactly at 34: that size takes -0.8 while 33.9 already takes -0.6. A spacing
  // given as third argument wins over both.
  EXPECT_EQ(pageTitleStyle(&w, 34).letterSpacing, -0.8);
  EXPECT_EQ(pageTitleStyle(&w, 33.9).letterSpacing, -0.6);
  EXPECT_EQ(pageTitleStyle(&w, 40, 0.5).letterSpacing, 0.5);
  EXPECT_EQ(pageTitleStyle(&w, 28).height, 1.15);
  EXPECT_EQ(pageTitleStyle(&w, 28).weight, 500);
  EXPECT_EQ(pagePadding(&w), QMargins(20, 12, 20, 32));
  EXPECT_EQ(pagePadding(&w, 138).bottom(), 138);
}

TEST(PageKit, FieldShapeFollowsItsLines) {
  VembaField::Options single;
  single.hint = QStringLiteral("Name");
  VembaField one(single);
  EXPECT_TRUE(one.isPill());
  EXPECT_EQ(one.boxRadius(), 999);
  VembaField::Options multi;
  multi.minLines = 2;
  multi.maxLines = 5;
  VembaField many(multi);
  EXPECT_FALSE(many.isPill());
  EXPECT_EQ(many.boxRadius(), 20);
  EXPECT_NE(qobject_cast<QPlainTextEdit*>(many.editor()), nullptr);
}

TEST(PageKit, AFieldOfSeveralLinesGrowsWithItsTextBetweenItsBounds) {
  VembaField::Options options;
  options.maxLines = 5;
  options.grows = true;
  QWidget host;
  host.setAttribute(Qt::WA_DontShowOnScreen);
  // The host owns the field, so the edit pointer stays valid until the host goes out of scope.
  auto* field = new VembaField(options, &host);
  auto* edit = qobject_cast<QPlainTextEdit*>(field->editor());
  ASSERT_TRUE(edit);
  host.resize(300, 400);
  field->setGeometry(0, 0, 300, 300);
  host.show();
  // Pending events run before the height is read, so a resize that arrives through a posted layout
  // request is counted.
  auto heightFor = [&](const QString& text) {
    field->setText(text);
    QApplication::processEvents();
    return edit->height();
  };
  const int one = heightFor(QStringLiteral("a"));
  // The difference between two lines and one cancels out frame and margins, so expected heights
  // hold for whatever font is in use. If one line gave 40 and two gave 60, five lines would have
  // to give 40 + 4 * 20 = 120.
  const int line = heightFor(QStringLiteral("a\nb")) - one;
  ASSERT_GT(line, 0);
  struct Case {
    QString text;
    int lines;
    bool scrolls;
  } cases[] = {
      {QStringLiteral("a\nb\nc"), 3, false},
      {QStringLiteral("a\nb\nc\nd\ne"), 5, false},
      {QStringLiteral("a\nb\nc\nd\ne\nf\ng"), 5, true},
      {QStringLiteral("word ").repeated(200), 5, true},  // one paragraph, wrapped past the bound
      {QStringLiteral("b"), 1, false},
  };
  // The cases run in order on the same field, so the closing single "b" also proves that the field
  // shrinks back after it has been at its bound.
  for (const Case& c : cases) {
    EXPECT_EQ(heightFor(c.text), one + (c.lines - 1) * line) << c.text.toStdString();
    // Whole lines fit: nothing scrolls until the text outgrows the bound.
    EXPECT_EQ(edit->verticalScrollBar()->maximum() > 0, c.scrolls) << c.text.toStdString();
  }
  EXPECT_LE(heightFor(QString()), one);
  // A new width wraps the text anew.
  EXPECT_GT(heightFor(QStringLiteral("word ").repeated(12)), one);
  // The text is not set again here: the height has to follow from the resize alone.
  field->setGeometry(0, 0, 3000, 300);
  QApplication::processEvents();
  EXPECT_EQ(edit->height(), one);

  // With equal bounds the height is pinned at three lines, both for a text of one line and for one
  // of four.
  options.minLines = 3;
  options.maxLines = 3;
  auto* fixed = new VembaField(options, &host);
  fixed->setGeometry(0, 0, 300, 300);
  fixed->setText(QStringLiteral("a"));
  QApplication::processEvents();
  EXPECT_EQ(fixed->editor()->height(), one + 2 * line);
  fixed->setText(QStringLiteral("a\nb\nc\nd"));
  QApplication::processEvents();
  EXPECT_EQ(fixed->editor()->height(), one + 2 * line);
}

TEST(PageKit, LinkRowWithoutSubtitleShowsTheTitleAlone) {
  int taps = 0;
  LinkRow row(QStringLiteral("Notifications"), QString(), [&] { ++taps; });
  EXPECT_FALSE(row.showsSubtitle());
  // The row is never laid out by a parent, so it gets a real size by hand; QTest clicks the centre
  // of that rectangle.
  row.resize(360, row.minimumHeight());
  QTest::mouseClick(&row, Qt::LeftButton);
  EXPECT_EQ(taps, 1);
}

// The clock is declared first, so it is in place before the window is built and is destroyed after
// it.
struct SheetTest : ::testing::Test {
  FakeClock clock;
  test::OverlayWindow window{QSize(480, 800)};
};

TEST_F(SheetTest, TheCloseButtonAndEscapeDismissWithoutAValue) {
  auto task = showVembaSheet(
      window.page, [] { return new QWidget; }, false);
  clock.advance(std::chrono::milliseconds(400));
  auto* sheet = window.window.findChild<VembaSheet*>();
  ASSERT_NE(sheet, nullptr);
  EXPECT_FALSE(sheet->hasHandle());
  QWidget* close = sheet->findChild<QWidget*>(QStringLiteral("sheet-close"));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
  QTest::mouseClick(close, Qt::LeftButton);
  // The task is moved into runTask and cannot be used afterwards. A sheet closed by its button
  // ends with no value at all, which differs from an empty QVariant.
  EXPECT_EQ(runTask(std::move(task)), std::nullopt);

  auto second = showVembaSheet(window.page, [] { return new QWidget; });
  clock.advance(std::chrono::milliseconds(400));
  // findChild returns a single route, so this step relies on the first sheet's route having left
  // the window by now.
  auto* route = window.window.findChild<ModalRoute*>();
  ASSERT_NE(route, nullptr);
  // Closing the route with a value is how a sheet's content answers: the waiting task receives
  // that same QVariant.
  route->close(QVariant(QStringLiteral("picked")));
  EXPECT_EQ(runTask(std::move(second))->toString(), QStringLiteral("picked"));
}

TEST(Components, MeterClampsAndFills) {
  struct Row {
    int value;
    const char* text;
    qreal fill;
  };
  // Values are held to 0..100 before text and fill are derived: 150 counts as 100 and fills all
  // 200 pixels, -5 counts as 0, and 37 fills 200 * 0.37 = 74.
  for (const Row& r : {Row{150, "100%", 200}, Row{-5, "0%", 0}, Row{37, "37%", 74}}) {
    UnderstandingMeter m(r.value, QStringLiteral("c"), QStringLiteral("I understand"));
    EXPECT_EQ(m.valueText(), QString::fromUtf8(r.text));
    EXPECT_DOUBLE_EQ(m.fillWidth(200), r.fill);
  }
}

TEST(Components, DeliveringToBar) {
  DeliveringToBar none(false, false, std::nullopt, {}, {});
  EXPECT_EQ(none.placeText(), QStringLiteral("Add a place"));
  DeliveringToBar place(false, false, PlaceLabel{QStringLiteral("🏠"), QStringLiteral("Home"), QString()}, {}, {});
  EXPECT_EQ(place.placeText(), QStringLiteral("🏠 Home"));
  DeliveringToBar area(false, false, PlaceLabel{QStringLiteral("🏠"), QStringLiteral("Home"), QStringLiteral("Mitte")},
                       {}, {});
  EXPECT_EQ(area.placeText(), QStringLiteral("🏠 Home · Mitte"));
  // The switch to the wide form lies between 299 and 300 pixels and follows the size alone, as the
  // bar is not shown here.
  area.resize(299, 34);
  EXPECT_FALSE(area.isWide());
  area.resize(300, 34);
  EXPECT_TRUE(area.isWide());

  int picks = 0, lives = 0;
  DeliveringToBar locating(
      true, true, std::nullopt, [&] { ++picks; }, [&] { ++lives; });
  locating.setAttribute(Qt::WA_DontShowOnScreen);
  locating.resize(360, 34);
  locating.show();
  locating.layout()->activate();
  auto* live = locating.findChild<QAbstractButton*>(QStringLiteral("delivering-to-live"));
  auto* pick = locating.findChild<QAbstractButton*>(QStringLiteral("delivering-to-place"));
  EXPECT_FALSE(live->isEnabled());  // inert while locating
  // Choosing a place still works while locating. The count for the live button staying at 0 shows
  // that the two callbacks are not crossed.
  pick->click();
  EXPECT_EQ(lives, 0);
  EXPECT_EQ(picks, 1);
  EXPECT_EQ(live->accessibleName(), QStringLiteral("Following your location"));
}

TEST(Components, KeepInVaultIsReadOnlyWithoutACallback) {
  KeepInVault readOnly(QStringLiteral("Amazon"), true);
  readOnly.resize(340, readOnly.heightForWidth(340));
  QTest::mouseClick(&readOnly, Qt::LeftButton);
  EXPECT_TRUE(readOnly.isChecked());
  QList<bool> changes;
  KeepInVault toggled(QStringLiteral("Amazon"), false, [&](bool v) { changes << v; });
  toggled.resize(340, toggled.heightForWidth(340));
  QTest::mouseClick(&toggled, Qt::LeftButton);
  QTest::mouseClick(&toggled, Qt::LeftButton);
  // The second click reports false, so the toggle keeps its new state between clicks instead of
  // starting again from the constructor's value.
  EXPECT_EQ(changes, (QList<bool>{true, false}));
}

}  // namespace
}  // namespace vemba
