/*
 * Checks how browseRunFor() folds a conversation, a browser frame, the messages and a task
 * snapshot into one view of a browsing run, or into nothing when there is no run. The builders
 * make small inputs whose times are seconds on one shared scale, with the user's request at second
 * 60. Most tests are tables that run each case through the same call and print its name on
 * failure. The last test covers the helpers that pick a run's payment card.
 */
#include <gtest/gtest.h>

#include "features/tasks/domain/task_texts.h"
#include "features/tasks/run/browse_run.h"

namespace vemba {
namespace {

using std::chrono::milliseconds;

// Times of one morning: second s after 08:00:00 UTC on 11 June 2025.
QDateTime at(int s) { return QDateTime(QDate(2025, 6, 11), QTime(8, 0), Qt::UTC).addSecs(s); }

Conversation conversation(ConversationStatus status, std::optional<QString> activity = std::nullopt) {
  Conversation c;
  c.id = QStringLiteral("conv-1");
  c.status = status;
  c.activity = std::move(activity);
  return c;
}

Message message(const char* id, MessageRole role, const char* text, int s) {
  Message m;
  m.id = QString::fromUtf8(id);
  m.conversationId = QStringLiteral("conv-1");
  m.role = role;
  m.text = QString::fromUtf8(text);
  m.createdAt = at(s);
  return m;
}

// The text stays empty, so whatever a test reads from this message comes from the card.
Message cardMessage(const char* id, CardKind kind, CardStatus status, const char* title, int s) {
  Message m = message(id, MessageRole::card, "", s);
  MessageCard card;
  card.kind = kind;
  card.status = status;
  card.title = QString::fromUtf8(title);
  m.card = card;
  return m;
}

// createdAt is a second on the at() scale and decides whether the task belongs to the request. The
// elapsed time is a fixed 42 s, whatever the start.
TaskSnapshot snapshot(TaskStatus status, int createdAt, QList<TaskStep> steps = {}) {
  TaskSnapshot s;
  s.task.id = QStringLiteral("task-1");
  s.task.goal = QStringLiteral("Order lunch");
  s.task.status = status;
  s.task.createdAt = at(createdAt);
  s.task.elapsed = milliseconds(42000);
  s.steps = std::move(steps);
  return s;
}

// An action is set only along with a narration, so a step made without one has nothing to tell.
// Step n is stamped at second 100 + n, after the request.
TaskStep step(int n, std::optional<QString> frameId, std::optional<QString> url = std::nullopt,
              std::optional<QString> narration = std::nullopt) {
  TaskStep s;
  s.step = n;
  s.frameId = std::move(frameId);
  s.url = std::move(url);
  if (narration) s.action = QStringLiteral("navigate");
  s.narration = std::move(narration);
  s.at = at(100 + n);
  return s;
}

BrowserFrame frame(int s, const char* url = "https://www.swiggy.com/menu") {
  return BrowserFrame{QStringLiteral("f-1"), QString::fromUtf8(url), at(s), QStringLiteral("task-1"), 3};
}

// The outer blanks are there on purpose: the run's goal must come out trimmed.
const MessageList kAsked{message("m1", MessageRole::user, "  Order my usual lunch  ", 60)};

TEST(BrowseRun, WhenThereIsARun) {
  // Sent at the same second as kAsked, but with a "local:" id. That alone must keep a run from
  // showing, although the frame and the task would both fit.
  Message local = message("local:c1", MessageRole::user, "Order lunch", 60);
  struct Case {
    const char* name;
    std::optional<Conversation> conversation;
    std::optional<BrowserFrame> frame;
    MessageList messages;
    std::optional<TaskSnapshot> snapshot;
    bool run;
  };
  const Conversation working = conversation(ConversationStatus::working);
  // A frame or task may be slightly older than the request at second 60: 56 still counts, 54 no
  // longer does. A frame without a time counts too, and with no user message there is no lower
  // limit, so even second 0 is accepted.
  const std::vector<Case> cases{
      {"no conversation", std::nullopt, frame(70), kAsked, snapshot(TaskStatus::running, 60), false},
      {"the request is still local", working, frame(70), MessageList{local}, snapshot(TaskStatus::running, 60), false},
      {"neither frame nor task", working, std::nullopt, kAsked, std::nullopt, false},
      {"a frame 4 s before the request", working, frame(56), kAsked, std::nullopt, true},
      {"a frame 6 s before the request", working, frame(54), kAsked, std::nullopt, false},
      {"a frame without a time", working, BrowserFrame{"f-1", "https://a.example", std::nullopt, std::nullopt, std::nullopt},
       kAsked, std::nullopt, true},
      {"a task 4 s before the request", working, std::nullopt, kAsked, snapshot(TaskStatus::running, 56), true},
      {"a task 6 s before the request", working, std::nullopt, kAsked, snapshot(TaskStatus::running, 54), false},
      {"no user message at all", working, frame(0), MessageList{}, snapshot(TaskStatus::running, 0), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(browseRunFor(c.conversation, c.frame, c.messages, c.snapshot).has_value(), c.run) << c.name;
  // Without a request time a frame is in the run, whatever its age; without a frame the answer is
  // no, even if a time is given.
  EXPECT_TRUE(frameInRun(frame(0), std::nullopt));
  EXPECT_FALSE(frameInRun(std::nullopt, at(0)));
}

TEST(BrowseRun, WithoutAFrameEventTheNewestFramedStepShows) {
  // Step 3 is the newest but has no frame, so step 2 is chosen over step 1.
  TaskSnapshot s = snapshot(TaskStatus::running, 60,
                            {step(1, QStringLiteral("f-a"), QStringLiteral("https://a.example/1")),
                             step(2, QStringLiteral("f-b")), step(3, std::nullopt)});
  s.task.finalUrl = QStringLiteral("https://www.swiggy.com/cart");
  const auto run = browseRunFor(conversation(ConversationStatus::working), std::nullopt, kAsked, s);
  ASSERT_TRUE(run && run->frame);
  // Step 2 has no address of its own, so the task's final one is used, not the one of step 1. The
  // time is the step's, second 102.
  EXPECT_EQ(*run->frame, (BrowserFrame{"f-b", "https://www.swiggy.com/cart", at(102), QStringLiteral("task-1"), 2}));
  EXPECT_EQ(run->host, "swiggy.com");
  // The goal is the user's own message, trimmed, and not the task's "Order lunch".
  EXPECT_EQ(run->goal, "Order my usual lunch");
  EXPECT_EQ(run->taskId, "task-1");
  EXPECT_EQ(run->startedAt, at(60));
  EXPECT_EQ(run->elapsed, milliseconds(42000));
}

TEST(BrowseRun, States) {
  // The capitals show that the line is matched in any letter case.
  const MessageList interrupted{kAsked.at(0), message("s1", MessageRole::system, "The task WAS INTERRUPTED.", 90)};
  const MessageList questioned{kAsked.at(0),
                               cardMessage("q1", CardKind::question, CardStatus::pending, "Which address?", 80)};
  struct Case {
    const char* name;
    ConversationStatus status;
    MessageList messages;
    TaskStatus task;
    bool stopping;
    bool stopped;
    BrowseState state;
  };
  using CS = ConversationStatus;
  using TS = TaskStatus;
  using BS = BrowseState;
  // The conversation outranks the task: while it works or waits, even a failed task leaves the run
  // live, and once it is idle, a task still marked running counts as done, or as failed after an
  // interrupted line. The two flags come on top: stopped turns done into stopped, while stopping
  // changes only working and waiting.
  const std::vector<Case> cases{
      {"idle, task still running: done", CS::idle, kAsked, TS::running, false, false, BS::done},
      {"idle, running, interrupted line: failed", CS::idle, interrupted, TS::running, false, false, BS::failed},
      {"idle, running, the user stopped it", CS::idle, kAsked, TS::running, false, true, BS::stopped},
      {"a failed task in a working conversation", CS::working, kAsked, TS::failed, false, false, BS::working},
      {"a failed task in a waiting conversation", CS::waiting, kAsked, TS::failed, false, false, BS::waiting},
      {"a pending question while waiting", CS::waiting, questioned, TS::running, false, false, BS::waiting},
      {"stopped turns done into stopped", CS::idle, kAsked, TS::done, false, true, BS::stopped},
      {"stopping turns working into stopping", CS::working, kAsked, TS::running, true, false, BS::stopping},
      {"stopping turns waiting into stopping", CS::waiting, questioned, TS::waitingUser, true, false, BS::stopping},
      {"stopping leaves done alone", CS::idle, kAsked, TS::done, true, false, BS::done},
      {"a failed task in an idle conversation", CS::idle, kAsked, TS::failed, false, false, BS::failed},
      {"cancelled", CS::idle, kAsked, TS::cancelled, false, false, BS::stopped},
  };
  for (const Case& c : cases) {
    // No frame is passed, so the run rests on the task, created at the same second as the request.
    const auto run = browseRunFor(conversation(c.status), std::nullopt, c.messages, snapshot(c.task, 60), c.stopping,
                                  c.stopped);
    ASSERT_TRUE(run) << c.name;
    EXPECT_EQ(run->state, c.state) << c.name;
  }
  // Without a task the conversation decides.
  const auto waiting = browseRunFor(conversation(CS::waiting), frame(70), kAsked, std::nullopt);
  EXPECT_EQ(waiting->state, BS::waiting);
}

TEST(BrowseRun, HeadlinesInOrder) {
  // Step 2 is newer but silent, so the headline has to reach back to step 1.
  const TaskSnapshot narrated = snapshot(
      TaskStatus::running, 60,
      {step(1, std::nullopt, std::nullopt, QStringLiteral("Opening Swiggy")), step(2, std::nullopt, std::nullopt)});
  const MessageList questioned{kAsked.at(0),
                               cardMessage("q1", CardKind::question, CardStatus::pending, "Which address?", 80)};
  const MessageList withActivity{kAsked.at(0), message("a1", MessageRole::activity, "Looking at the menu", 70)};
  struct Case {
    const char* name;
    Conversation conversation;
    MessageList messages;
    std::optional<TaskSnapshot> snapshot;
    std::optional<QString> headline;
  };
  // The cases go from the strongest source to the weakest. "Checking out" loses to the narrated
  // step in (a) and is used in (b), where the task has no steps, with its blanks trimmed. Expected
  // texts come from narrateStatus() and narrateActivity(), so a change of wording there doesn't
  // break this table.
  const std::vector<Case> cases{
      {"a pending card while waiting: its title", conversation(ConversationStatus::waiting), questioned, narrated,
       QStringLiteral("Which address?")},
      {"(a) the newest narrated step", conversation(ConversationStatus::working, "Checking out"), kAsked, narrated,
       QStringLiteral("Opening Swiggy")},
      {"(b) the activity line when no step is told", conversation(ConversationStatus::working, "  Checking out "),
       kAsked, snapshot(TaskStatus::running, 60), narrateStatus(QStringLiteral("Checking out"))},
      {"(c) the timeline of a finished run", conversation(ConversationStatus::idle), withActivity,
       snapshot(TaskStatus::done, 60), narrateActivity(QStringLiteral("Looking at the menu")).text},
      {"(d) the activity line without a task", conversation(ConversationStatus::working, "Checking out"), kAsked,
       std::nullopt, narrateStatus(QStringLiteral("Checking out"))},
      {"nothing to say", conversation(ConversationStatus::working), kAsked, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The frame at second 70 keeps a run in being for the cases that have no task.
    const auto run = browseRunFor(c.conversation, frame(70), c.messages, c.snapshot);
    ASSERT_TRUE(run) << c.name;
    EXPECT_EQ(run->headline, c.headline) << c.name;
  }
}

TEST(BrowseRun, EndingsAndPayments) {
  PaymentRequest pay;
  pay.total = QStringLiteral("₹420");
  struct Case {
    const char* name;
    TaskStatus status;
    std::optional<QString> summary;
    std::optional<QString> error;
    std::optional<QString> outcome;
    std::optional<QString> amount;
    std::optional<PaymentRequest> payment;
    ConversationStatus conversation;
    std::optional<QString> ending;
    // True when the run carries the payment request; it doesn't mean that money was paid.
    bool paid;
  };
  using CS = ConversationStatus;
  // Either the payment_handover outcome or a payment request leads to the payment sentence, and it
  // replaces the summary "x". The sum in brackets is the task's amount if set, else the request's
  // total: ₹99 wins over ₹420, and with neither the brackets go. A live run shows no ending and no
  // payment, even when the task already has both.
  const std::vector<Case> cases{
      {"done with a summary", TaskStatus::done, QStringLiteral("Ordered."), std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, CS::idle, QStringLiteral("Ordered."), false},
      {"failed without a summary: its error", TaskStatus::failed, std::nullopt, QStringLiteral("Site down"),
       std::nullopt, std::nullopt, std::nullopt, CS::idle, QStringLiteral("Site down"), false},
      {"at the payment page, nothing known", TaskStatus::done, QStringLiteral("x"), std::nullopt,
       QStringLiteral("payment_handover"), std::nullopt, std::nullopt, CS::idle,
       QStringLiteral("Stopped at the payment page. Paying is yours to do."), false},
      {"at the payment page, the payment's total", TaskStatus::done, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, pay, CS::idle, QStringLiteral("Stopped at the payment page (₹420). Paying is yours to do."), true},
      {"the amount wins over the total", TaskStatus::done, std::nullopt, std::nullopt, std::nullopt,
       QStringLiteral("₹99"), pay, CS::idle, QStringLiteral("Stopped at the payment page (₹99). Paying is yours to do."),
       true},
      {"a live run has neither", TaskStatus::running, QStringLiteral("Ordered."), std::nullopt, std::nullopt,
       std::nullopt, pay, CS::working, std::nullopt, false},
  };
  for (const Case& c : cases) {
    // Only the status goes through the builder; the other task fields are overwritten, so a
    // nullopt in the table means the field is absent.
    TaskSnapshot s = snapshot(c.status, 60);
    s.task.summary = c.summary;
    s.task.error = c.error;
    s.task.outcome = c.outcome;
    s.task.amount = c.amount;
    s.task.payment = c.payment;
    const auto run = browseRunFor(conversation(c.conversation), frame(70), kAsked, s);
    ASSERT_TRUE(run) << c.name;
    EXPECT_EQ(run->ending, c.ending) << c.name;
    EXPECT_EQ(run->payment.has_value(), c.paid) << c.name;
  }
}

TEST(BrowseRun, PaymentCardsAfterTheRequest) {
  // The cards lie at seconds 10, 80 and 90 around the request at 60, and the lists below keep that
  // order.
  Message before = cardMessage("p0", CardKind::payment, CardStatus::pending, "Old", 10);
  Message pending = cardMessage("p1", CardKind::payment, CardStatus::pending, "Pay", 80);
  Message paid = cardMessage("p2", CardKind::payment, CardStatus::approved, "Paid", 90);
  const Message ask = message("m1", MessageRole::user, "Order", 60);
  // A card from before the request belongs to an earlier run, even if it is still pending.
  EXPECT_FALSE(runPaymentCard(MessageList{before, ask}));
  EXPECT_EQ(runPaymentCard(MessageList{before, ask, pending})->id, "p1");
  EXPECT_EQ(pendingRunPaymentCard(MessageList{before, ask, pending})->id, "p1");
  EXPECT_EQ(runPaymentCard(MessageList{ask, pending, paid})->id, "p2");
  // Only the newest card is asked whether it is pending. Here that is p2, already approved, so the
  // older p1 is not offered again although it is still pending.
  EXPECT_FALSE(pendingRunPaymentCard(MessageList{ask, pending, paid}));
  // Without any user message every message counts.
  EXPECT_EQ(runPaymentCard(MessageList{before})->id, "p0");
}

}  // namespace
}  // namespace vemba
