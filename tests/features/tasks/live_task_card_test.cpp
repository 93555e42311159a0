/*
 * Tests the card for a browser task, from its run clock and fixed wording up to the whole card in
 * several states. The clock tests drive RunClock alone on a fake clock. The card tests fill a
 * LiveTaskCardInputs, hand it to show() and look up the parts by object name. Calling show() again
 * updates the same card, and a changed task id makes its clock start over.
 */
#include <gtest/gtest.h>

#include "core/container/container.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/palette_text.h"
#include "features/tasks/run/live_task_card.h"
#include "features/tasks/run/run_views.h"
#include "support/fake_clock.h"
#include "support/widget_texts.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

TEST(RunClockLabel, MinutesThenHours) {
  const std::vector<std::pair<milliseconds, QString>> cases{
      {7s, "0:07"}, {59s, "0:59"}, {750s, "12:30"}, {3600s, "1:00:00"}, {3725s, "1:02:05"}, {-5s, "0:00"}};
  for (const auto& [duration, label] : cases) EXPECT_EQ(RunClock::label(duration), label) << label.toStdString();
}

TEST(RunClockTicks, NeverRunsBackwards) {
  struct Case {
    const char* name;
    milliseconds received;
    QString after;  // 5 s after receiving it
  };
  // The clock has reached 0:40 when the new value comes. A received 35 s is behind that, so it is
  // passed over and five more seconds give 0:45; 50 s is ahead, so the clock jumps and then reads
  // 0:55.
  const std::vector<Case> cases{
      {"less than shown: keeps counting", 35s, "0:45"},
      {"more than shown: jumps", 50s, "0:55"},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    RunClock run(30s, true, QFont(), role(&AppPalette::ink));
    clock.advance(10s);
    EXPECT_EQ(run.text(), "0:40") << c.name;
    run.setInputs(c.received, true);
    clock.advance(5s);
    EXPECT_EQ(run.text(), c.after) << c.name;
  }
  FakeClock clock;
  // With false as the second argument the given time is held, so ten seconds change nothing.
  RunClock stopped(30s, false, QFont(), role(&AppPalette::ink));
  clock.advance(10s);
  EXPECT_EQ(stopped.text(), "0:30");
}

TEST(LiveTaskCardTexts, TitlesAndEndings) {
  EXPECT_EQ(LiveTaskCard::titleFor(std::nullopt), "Browsing");
  EXPECT_EQ(LiveTaskCard::titleFor(QStringLiteral("   ")), "Browsing");
  // The goal is 12 × 19 = 228 characters, and its title is cut to at most 141 including the
  // ellipsis.
  const QString longGoal = QString(QStringLiteral("book a quiet table ")).repeated(12);
  const QString title = LiveTaskCard::titleFor(longGoal);
  EXPECT_TRUE(title.endsWith(QStringLiteral("…"))) << title.toStdString();
  EXPECT_LE(title.size(), 141);
  EXPECT_EQ(LiveTaskCard::endingFor(BrowseState::done, QStringLiteral("swiggy.com")), "Finished on Swiggy.");
  EXPECT_EQ(LiveTaskCard::endingFor(BrowseState::done, std::nullopt), "Finished.");
  EXPECT_EQ(LiveTaskCard::endingFor(BrowseState::failed, std::nullopt), "Vemba couldn't finish this.");
  EXPECT_EQ(LiveTaskCard::endingFor(BrowseState::noReply, QStringLiteral("swiggy.com")),
            "Vemba asked and waited, then stopped there.");
  EXPECT_EQ(LiveTaskCard::endingFor(BrowseState::working, QStringLiteral("swiggy.com")), "");
}

// Holds a card with what it needs to run. The card is declared last so that it is destroyed first,
// while the clock, the container and the counters its callbacks write to still exist.
struct Card {
  Card() {
    Motion::setReduceMotion(true);
    card = std::make_unique<LiveTaskCard>(container, [this] { ++opened; }, [this] { ++stopped; }, [this] { ++paid; });
    card->resize(380, 600);
  }
  ~Card() { Motion::setReduceMotion(false); }
  bool shows(const char* name) {
    QWidget* w = card->findChild<QWidget*>(QString::fromLatin1(name));
    return w && w->isVisibleTo(card.get());
  }
  FakeClock clock;
  Container container;
  int opened = 0, stopped = 0, paid = 0;
  std::unique_ptr<LiveTaskCard> card;
};

TEST(LiveTaskCardParts, WhatEachStateShows) {
  PaymentRequest pay;
  pay.total = QStringLiteral("₹420");
  struct Case {
    const char* name;
    BrowseState state;
    std::optional<PaymentRequest> payment;
    bool payable;
    bool stop, payBlock, frame, payPill;
    QString text;
  };
  using BS = BrowseState;
  // A payment on a finished run shows in one of two ways. Without a pay action it gets the payment
  // block and the browser frame is hidden; when payable is set, the frame stays and a pay pill
  // takes the block's place. Stop is offered while working or waiting, and is gone once stopping
  // has begun.
  const std::vector<Case> cases{
      {"working", BS::working, std::nullopt, false, true, false, true, false, "View live browser"},
      {"waiting", BS::waiting, std::nullopt, false, true, false, true, false,
       "Vemba is waiting on you. Answer below to carry on."},
      {"stopping", BS::stopping, std::nullopt, false, false, false, true, false, "Stopping the browser…"},
      {"done with a payment, no pay action", BS::done, pay, false, false, true, false, false, "See the last page"},
      {"done with a payment waiting", BS::done, pay, true, false, false, true, true, "Pay ₹420 now"},
      {"no reply", BS::noReply, std::nullopt, false, false, false, true, false,
       "Vemba asked and waited, then stopped there."},
      {"stopped", BS::stopped, std::nullopt, false, false, false, true, false,
       "Stopped. Everything Vemba did is still here."},
  };
  for (const Case& c : cases) {
    Card k;
    LiveTaskCardInputs in;
    in.state = c.state;
    in.goal = QStringLiteral("Order lunch");
    in.payment = c.payment;
    in.payable = c.payable;
    in.elapsed = 42s;
    in.taskId = QStringLiteral("t1");
    k.card->show(in);
    EXPECT_EQ(k.shows("live-task-stop"), c.stop) << c.name;
    EXPECT_EQ(k.shows("payment-block"), c.payBlock) << c.name;
    EXPECT_EQ(k.shows("browser-frame"), c.frame) << c.name;
    EXPECT_EQ(k.shows("live-task-pay-now"), c.payPill) << c.name;
    EXPECT_TRUE(test::showsText(k.card.get(), c.text)) << c.name;
  }
}

TEST(LiveTaskCardParts, ANewTaskStartsANewClockAndKeysOpen) {
  Card k;
  LiveTaskCardInputs in;
  in.state = BrowseState::working;
  in.elapsed = 30s;
  in.taskId = QStringLiteral("t1");
  k.card->show(in);
  k.clock.advance(10s);
  auto* clock = k.card->findChild<RunClock*>();
  ASSERT_TRUE(clock);
  EXPECT_EQ(clock->text(), "0:40");
  // A new task needs a new clock: 5 s is less than the 0:40 shown, and the old one would have kept
  // counting rather than go back.
  in.taskId = QStringLiteral("t2");
  in.elapsed = 5s;
  k.card->show(in);
  k.clock.flush();
  // Looked up again because the first pointer belongs to the replaced clock.
  clock = k.card->findChild<RunClock*>();
  EXPECT_EQ(clock->text(), "0:05");
  // One tab stop, opened by Enter; Stop has its own name.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(k.card.get(), &enter);
  EXPECT_EQ(k.opened, 1);
  EXPECT_EQ(k.card->findChild<QWidget*>(QStringLiteral("live-task-stop"))->accessibleName(), "Stop this run");
}

}  // namespace
}  // namespace vemba
