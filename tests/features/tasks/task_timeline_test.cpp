/*
 * Checks which rows, fold toggles, marks and host labels a TaskTimeline puts up for a list of
 * steps. Three helpers read the built widget tree back as plain string lists, and the tests
 * compare those lists with what they expect. One test runs a table of cases through the
 * constructor, another opens and closes the fold by clicking, and the last follows how sites are
 * named along a run.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "core/widgets/palette_text.h"
#include "core/widgets/pulsing_dot.h"
#include "features/tasks/presentation/task_timeline.h"
#include "support/fake_clock.h"
#include "support/turns.h"

namespace vemba {
namespace {

TimelineEntry entry(const QString& text, const char* host = nullptr, bool failed = false) {
  return {Narration{text, host ? std::optional(QString::fromUtf8(host)) : std::nullopt, true}, failed};
}

// Texts count from 1, so steps(5) ends with "Step 5" and the rows a window keeps can be told from
// their texts alone.
QList<TimelineEntry> steps(int n, const char* host = nullptr) {
  QList<TimelineEntry> out;
  for (int i = 1; i <= n; ++i) out.append(entry(QStringLiteral("Step %1").arg(i), host));
  return out;
}

// The mark of each shown row: "check", "warning", "pause" or "current".
QStringList marks(const TaskTimeline& timeline) {
  QStringList out;
  for (QWidget* row : timeline.findChildren<QWidget*>(QStringLiteral("timeline-step"))) {
    if (row->findChild<PulsingDot*>()) out.append(QStringLiteral("current"));
    // A current row is told by its pulsing dot and not by an icon; a row with both would add two
    // entries, so a list longer than the rows gives a stray mark away.
    for (const char* icon : {"check", "warning", "pause"})
      if (row->findChild<QWidget*>(QStringLiteral("icon-") + QLatin1String(icon))) out.append(QLatin1String(icon));
  }
  return out;
}

QStringList toggleTexts(const TaskTimeline& timeline) {
  QStringList out;
  for (TimelineToggle* t : timeline.toggles())
    out.append(t->action().isEmpty() ? t->text() : t->text() + QStringLiteral(" · ") + t->action());
  return out;
}

QStringList hosts(const TaskTimeline& timeline) {
  QStringList out;
  for (QWidget* row : timeline.findChildren<QWidget*>(QStringLiteral("timeline-step"))) {
    auto* host = row->findChild<PaletteText*>(QStringLiteral("timeline-step-host"));
    out.append(host ? host->text() : QString());
  }
  return out;
}

TEST(TaskTimeline, WindowsFoldsAndMarks) {
  FakeClock clock;
  struct Case {
    const char* name;
    QList<TimelineEntry> entries;
    bool live;
    bool waiting;
    QStringList rows;
    QStringList toggles;
    QStringList marks;
  };
  QList<TimelineEntry> failedLast = steps(2);
  failedLast.append(entry(QStringLiteral("Step 3"), nullptr, true));
  // Up to three steps show in full. A longer list that is done folds away whole, while a live one
  // keeps its last three: of five, steps 3 to 5 stay and the toggle counts 5 - 3 = 2 earlier ones.
  // In the failed case the warning wins over the pause that waiting would give.
  const std::vector<Case> cases{
      {"one done", steps(1), false, false, {"Step 1"}, {}, {"check"}},
      {"one live", steps(1), true, false, {"Step 1"}, {}, {"current"}},
      {"three done", steps(3), false, false, {"Step 1", "Step 2", "Step 3"}, {}, {"check", "check", "check"}},
      {"four done, no host", steps(4), false, false, {}, {"4 steps · Show"}, {}},
      {"four done on a site", steps(4, "swiggy.com"), false, false, {}, {"4 steps on Swiggy · Show"}, {}},
      {"five live",
       steps(5),
       true,
       false,
       {"Step 3", "Step 4", "Step 5"},
       {"2 earlier steps · Show"},
       {"check", "check", "current"}},
      {"four live", steps(4), true, false, {"Step 2", "Step 3", "Step 4"}, {"1 earlier step · Show"}, {}},
      {"waiting", steps(2), true, true, {"Step 1", "Step 2"}, {}, {"check", "pause"}},
      {"failed current", failedLast, true, true, {"Step 1", "Step 2", "Step 3"}, {}, {"check", "check", "warning"}},
      {"nothing", {}, true, false, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaskTimeline timeline(c.entries, c.live, c.waiting);
    EXPECT_EQ(timeline.shownRows(), c.rows);
    EXPECT_EQ(toggleTexts(timeline), c.toggles);
    // An empty list of marks means they are not compared, as for "four live", which does show
    // rows.
    if (!c.marks.isEmpty()) {
      EXPECT_EQ(marks(timeline), c.marks);
    }
  }
}

TEST(TaskTimeline, ShowOpensAllAndFewerStepsGoesBackToTheWindow) {
  FakeClock clock;
  TaskTimeline timeline(steps(5), true, false);
  bool told = false;
  StepsInput input;
  input.entries = steps(5);
  input.live = true;
  // told follows the last value reported, so after the second click it is false only if closing
  // was reported too.
  input.onExpanded = [&told](bool open) { told = open; };
  timeline.setSteps(input);
  test::showOffscreen(timeline);
  ASSERT_EQ(timeline.toggles().size(), 1);
  QTest::mouseClick(timeline.toggles().first(), Qt::LeftButton);
  clock.flush();
  EXPECT_TRUE(timeline.expanded());
  EXPECT_TRUE(told);
  EXPECT_EQ(timeline.shownRows().size(), 5);
  EXPECT_EQ(toggleTexts(timeline), QStringList{"Fewer steps"});

  QTest::mouseClick(timeline.toggles().first(), Qt::LeftButton);
  clock.flush();
  EXPECT_FALSE(timeline.expanded());
  EXPECT_FALSE(told);
  EXPECT_EQ(timeline.shownRows(), (QStringList{"Step 3", "Step 4", "Step 5"}));
  EXPECT_EQ(timeline.accessibleName(), QStringLiteral("Vemba’s steps"));
}

TEST(TaskTimeline, ASiteIsNamedOnceForARunOfItsSteps) {
  FakeClock clock;
  const QList<TimelineEntry> entries{entry("Opening Swiggy", "swiggy.com"), entry("Thinking"),
                                     entry("Typing “biryani”", "swiggy.com"), entry("Paying", "razorpay.com"),
                                     entry("Back", "swiggy.com")};
  TaskTimeline timeline(entries, true, false);
  StepsInput open;
  open.entries = entries;
  open.live = true;
  open.expanded = true;
  timeline.setSteps(open);
  // A step without a host does not end the run, so "Typing" stays unlabelled after "Thinking"; the
  // razorpay.com step does end it, and "Back" names swiggy.com again.
  EXPECT_EQ(hosts(timeline), (QStringList{"swiggy.com", "", "", "razorpay.com", "swiggy.com"}));
  EXPECT_EQ(TaskTimeline::siteOfRun(entries), QStringLiteral("swiggy.com"));
  EXPECT_EQ(TaskTimeline::siteOfRun({entry("Thinking")}), std::nullopt);
}

}  // namespace
}  // namespace vemba
