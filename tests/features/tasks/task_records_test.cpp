/*
 * Pins how browser tasks, their steps and the snapshot that holds both are read, compared and
 * merged. A record can arrive as decoded JSON or as an event's data, each with its own reader, so
 * the same input is given to both and the results must be equal. Two kinds of sameness are kept
 * apart: operator== notices each change tried here, while sameTask and sameSnapshot overlook some
 * of them. Merging joins two lists of steps by step number and returns them in ascending order.
 */
#include <gtest/gtest.h>

#include <functional>

#include "features/tasks/data/task_event_readers.h"
#include "features/tasks/domain/browser_task.h"
#include "features/tasks/domain/task_steps.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// The trailing Z in the texts makes the result UTC, and the milliseconds may be left out. A text
// that can't be read would give an invalid QDateTime, not an error.
QDateTime utc(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs); }

// Every case is read from the decoded record and from an event's data: both must give the same task.
TEST(BrowserTaskRecord, ReadsLenientlyAndAlikeFromARecordAndAnEvent) {
  struct Case {
    const char* name;
    Json json;
    std::function<void(const BrowserTask&)> check;
  };
  const std::vector<Case> cases{
      {"an empty object", Json::object(),
       [](const BrowserTask& t) {
         // Defaults stand in for whatever is missing: the status is running, and the creation time
         // is the epoch in UTC, not an invalid QDateTime.
         EXPECT_EQ(t.id, QString());
         EXPECT_EQ(t.goal, QString());
         EXPECT_EQ(t.status, TaskStatus::running);
         EXPECT_FALSE(t.keepSignIn);
         EXPECT_EQ(t.elapsed, 0ms);
         EXPECT_EQ(t.createdAt, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
         EXPECT_FALSE(t.summary || t.amount || t.payment || t.question || t.cardId);
       }},
      {"status by exact wire text", {{"status", "waiting_user"}},
       [](const BrowserTask& t) { EXPECT_EQ(t.status, TaskStatus::waitingUser); }},
      {"status in capitals", {{"status", "WAITING_USER"}},
       [](const BrowserTask& t) { EXPECT_EQ(t.status, TaskStatus::running); }},
      {"keepSignIn as text", {{"keepSignIn", "true"}}, [](const BrowserTask& t) { EXPECT_FALSE(t.keepSignIn); }},
      {"keepSignIn true", {{"keepSignIn", true}}, [](const BrowserTask& t) { EXPECT_TRUE(t.keepSignIn); }},
      {"a result that is a list", {{"result", Json::array()}},
       [](const BrowserTask& t) { EXPECT_FALSE(t.summary || t.amount || t.payment); }},
      {"a result with a payment that is text", {{"result", {{"summary", "Booked"}, {"amount", "₹499"}, {"payment", "upi"}}}},
       [](const BrowserTask& t) {
         // A mistyped payment is dropped by itself; the summary and amount beside it are kept.
         EXPECT_EQ(t.summary, QStringLiteral("Booked"));
         EXPECT_EQ(t.amount, QStringLiteral("₹499"));
         EXPECT_FALSE(t.payment);
       }},
      {"a result with a payment",
       {{"result",
         {{"payment",
           {{"upi", {{"uri", " upi://pay?pa=shop@upi "}}},
            {"total", 499},
            {"site", "Shop"},
            {"expiresAt", "2025-06-11T08:30:00Z"},
            {"link", {{"items", Json::array({Json{{"name", "Tea"}, {"quantity", 2.9}, {"unitAmount", 1250}}})}}}}}}}},
       [](const BrowserTask& t) {
         // A failed ASSERT_TRUE returns from this lambda only. That is enough to protect the
         // dereferences below, and the loop still goes on to compare the two readings.
         ASSERT_TRUE(t.payment);
         EXPECT_EQ(t.payment->uri, QStringLiteral("upi://pay?pa=shop@upi"));
         EXPECT_EQ(t.payment->total, QStringLiteral("499"));
         EXPECT_EQ(t.payment->site, QStringLiteral("Shop"));
         EXPECT_EQ(t.payment->expiresAt, utc("2025-06-11T08:30:00Z"));
         ASSERT_TRUE(t.payment->link);
         EXPECT_EQ(t.payment->link->items, (QList<LinkPayItem>{{QStringLiteral("Tea"), 2, 1250}}));
         // Having a payment is enough here, as no outcome is set; the payment_handover outcome
         // does the same without a payment.
         EXPECT_TRUE(t.atPayment());
       }},
      {"a pending question without its text", {{"pending", {{"kind", "secret"}, {"cardId", "c-7"}}}},
       [](const BrowserTask& t) {
         // The kind and the card don't depend on the question, so code that finds a pendingKind
         // can't assume there is a text to show.
         EXPECT_EQ(t.pendingKind, QStringLiteral("secret"));
         EXPECT_EQ(t.cardId, QStringLiteral("c-7"));
         EXPECT_FALSE(t.question);
       }},
      {"pending that is no object", {{"pending", "secret"}}, [](const BrowserTask& t) { EXPECT_FALSE(t.pendingKind); }},
      {"times and counts", {{"elapsedMs", 2500}, {"createdAt", "2025-06-11T08:00:00Z"}, {"steps", "7"}},
       [](const BrowserTask& t) {
         // The count is accepted as the text "7", unlike the quantity of a payment's item, where
         // text falls back to the default.
         EXPECT_EQ(t.elapsed, 2500ms);
         EXPECT_EQ(t.createdAt, utc("2025-06-11T08:00:00Z"));
         EXPECT_EQ(t.steps, 7);
       }},
      {"mistyped texts in their text form, kept untrimmed",
       {{"id", 42}, {"goal", " Book "}, {"outcome", nullptr}, {"createdAt", 1718000000}},
       [](const BrowserTask& t) {
         // A task's texts keep their padding, whereas a payment request trims its own. A number
         // becomes its text form and null leaves the field unset. The numeric createdAt is not
         // taken as a timestamp, so the time falls back to the epoch.
         EXPECT_EQ(t.id, QStringLiteral("42"));
         EXPECT_EQ(t.goal, QStringLiteral(" Book "));
         EXPECT_FALSE(t.outcome);
         EXPECT_EQ(t.createdAt, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BrowserTask fromRecord = BrowserTask::fromJson(c.json);
    const BrowserTask fromEvent = readBrowserTask(EventData(c.json));
    // Checking one reading is enough, because the equality below carries the result over to the
    // other.
    c.check(fromRecord);
    EXPECT_EQ(fromEvent, fromRecord);
  }
}

TEST(TaskStepRecord, ReadsAllTenFieldsAlikeFromARecordAndAnEvent) {
  const Json json{{"step", 3},           {"action", "click_e12"}, {"target", "button \"Add to cart\""},
                  {"detail", "clicked"}, {"outcome", "ok"},       {"error", ""},
                  {"url", "https://shop.example/cart"}, {"frameId", "f3"}, {"at", "2025-06-11T08:00:05Z"},
                  {"narration", "Adding it to the cart"}};
  const TaskStep step = TaskStep::fromJson(json);
  // The values are given by position, so they must follow the order in which TaskStep declares its
  // members. The empty error has to come back as an empty string, since nullopt would compare as
  // different.
  EXPECT_EQ(step, (TaskStep{3, QStringLiteral("click_e12"), QStringLiteral("button \"Add to cart\""), QStringLiteral("clicked"),
                            QStringLiteral("ok"), QStringLiteral(""), QStringLiteral("https://shop.example/cart"),
                            QStringLiteral("f3"), utc("2025-06-11T08:00:05Z"), QStringLiteral("Adding it to the cart")}));
  EXPECT_EQ(readTaskStep(EventData(json)), step);
  const TaskStep bare = TaskStep::fromJson(Json{{"step", "x"}, {"at", "soon"}});
  // An unreadable number or time leaves its field at the default, and the step is still returned.
  EXPECT_EQ(bare, TaskStep());
  EXPECT_EQ(readTaskStep(EventData(Json{{"step", "x"}, {"at", "soon"}})), bare);
}

TEST(TaskStatus, WireTextsBothWays) {
  const std::vector<std::pair<TaskStatus, const char*>> wire{
      {TaskStatus::queued, "queued"},       {TaskStatus::running, "running"},
      {TaskStatus::waitingUser, "waiting_user"}, {TaskStatus::waitingApproval, "waiting_approval"},
      {TaskStatus::done, "done"},           {TaskStatus::failed, "failed"},
      {TaskStatus::cancelled, "cancelled"}, {TaskStatus::interrupted, "interrupted"}};
  for (const auto& [status, text] : wire) {
    EXPECT_EQ(wireValue(status), QString::fromLatin1(text));
    EXPECT_EQ(parseTaskStatus(QString::fromLatin1(text)), status);
  }
  // Matching is exact, including case and spaces, and whatever isn't recognised counts as running.
  // A status the client doesn't know therefore shows as a task still at work.
  for (const char* other : {"", "Done", "paused", " done"}) EXPECT_EQ(parseTaskStatus(QString::fromLatin1(other)), TaskStatus::running);
}

TEST(BrowserTaskRecord, RunStateAndItsLabelByStatusAndOutcome) {
  struct Case {
    TaskStatus status;
    std::optional<QString> outcome;
    BrowseState state;
    const char* label;
  };
  // The outcome changes the state only for a failed task: no_answer turns "Failed" into "No
  // reply", but an interrupted task with the same outcome stays "Stopped".
  const std::vector<Case> cases{
      {TaskStatus::queued, {}, BrowseState::working, "Working"},
      {TaskStatus::running, {}, BrowseState::working, "Working"},
      {TaskStatus::waitingUser, {}, BrowseState::waiting, "Waiting for you"},
      {TaskStatus::waitingApproval, {}, BrowseState::waiting, "Waiting for you"},
      {TaskStatus::done, {}, BrowseState::done, "Done"},
      {TaskStatus::failed, QStringLiteral("no_answer"), BrowseState::noReply, "No reply"},
      {TaskStatus::failed, QStringLiteral("blocked"), BrowseState::failed, "Failed"},
      {TaskStatus::failed, {}, BrowseState::failed, "Failed"},
      {TaskStatus::cancelled, {}, BrowseState::stopped, "Stopped"},
      {TaskStatus::interrupted, QStringLiteral("no_answer"), BrowseState::stopped, "Stopped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(wireValue(c.status).toStdString());
    BrowserTask task;
    task.status = c.status;
    task.outcome = c.outcome;
    EXPECT_EQ(task.state(), c.state);
    EXPECT_EQ(browseStateLabel(task.state()), QString::fromUtf8(c.label));
  }
  // No status in the table leads to stopping, so its label is checked directly.
  EXPECT_EQ(browseStateLabel(BrowseState::stopping), QStringLiteral("Stopping"));
  BrowserTask handedOver;
  handedOver.outcome = QStringLiteral("payment_handover");
  EXPECT_TRUE(handedOver.atPayment());
  EXPECT_FALSE(BrowserTask().atPayment());
}

TEST(TaskSnapshot, NewestFramedStepAndStepsTaken) {
  auto step = [](int n, std::optional<QString> frame) {
    TaskStep s;
    s.step = n;
    s.frameId = std::move(frame);
    return s;
  };
  TaskSnapshot snapshot;
  // An empty frame id counts as no frame, just like an unset one. Steps 3 and 4 are therefore
  // passed over, and step 2 is the newest with a frame.
  snapshot.steps = {step(1, QStringLiteral("f1")), step(2, QStringLiteral("f2")), step(3, QString()), step(4, std::nullopt)};
  ASSERT_TRUE(snapshot.lastFramed());
  EXPECT_EQ(snapshot.lastFramed()->step, 2);
  snapshot.steps = {step(1, QString()), step(2, std::nullopt)};
  EXPECT_FALSE(snapshot.lastFramed());

  snapshot.steps.clear();
  for (int n = 1; n <= 9; ++n) snapshot.steps.append(step(n, std::nullopt));
  // The larger figure wins: nine listed steps beat a count of 7, while a count of 12 beats them
  // and also holds when the list is empty.
  snapshot.task.steps = 7;
  EXPECT_EQ(snapshot.stepsTaken(), 9);
  snapshot.task.steps = 12;
  EXPECT_EQ(snapshot.stepsTaken(), 12);
  snapshot.steps.clear();
  EXPECT_EQ(snapshot.stepsTaken(), 12);
}

// Publishing compares every field (a changed amount or step detail reaches the screen); the server's own
// sense of "the same" leaves some out.
TEST(TaskEquality, EveryFieldCountsWhileSameTaskLeavesTheServersExtrasOut) {
  using Change = std::function<void(BrowserTask&)>;
  // Changing one of these fields leaves sameTask true while operator== sees a difference. A field
  // added to BrowserTask belongs in this list or the next, or neither comparison is tested for it.
  const std::vector<std::pair<const char*, Change>> outside{
      {"conversationId", [](BrowserTask& t) { t.conversationId = QStringLiteral("c2"); }},
      {"startUrl", [](BrowserTask& t) { t.startUrl = QStringLiteral("https://b.example"); }},
      {"keepSignIn", [](BrowserTask& t) { t.keepSignIn = !t.keepSignIn; }},
      {"amount", [](BrowserTask& t) { t.amount = QStringLiteral("₹1,299"); }},
      {"question", [](BrowserTask& t) { t.question = QStringLiteral("Which one?"); }},
      {"createdAt", [](BrowserTask& t) { t.createdAt = t.createdAt.addSecs(5); }},
  };
  // These fields count in both comparisons. The payment is set to a default request, so its mere
  // presence must already make the tasks differ.
  const std::vector<std::pair<const char*, Change>> inside{
      {"id", [](BrowserTask& t) { t.id = QStringLiteral("t2"); }},
      {"goal", [](BrowserTask& t) { t.goal = QStringLiteral("Book"); }},
      {"status", [](BrowserTask& t) { t.status = TaskStatus::done; }},
      {"outcome", [](BrowserTask& t) { t.outcome = QStringLiteral("no_answer"); }},
      {"steps", [](BrowserTask& t) { t.steps = 4; }},
      {"elapsed", [](BrowserTask& t) { t.elapsed = 10ms; }},
      {"finalUrl", [](BrowserTask& t) { t.finalUrl = QStringLiteral("https://a.example/done"); }},
      {"summary", [](BrowserTask& t) { t.summary = QStringLiteral("Booked"); }},
      {"payment", [](BrowserTask& t) { t.payment = PaymentRequest(); }},
      {"error", [](BrowserTask& t) { t.error = QStringLiteral("blocked"); }},
      {"cardId", [](BrowserTask& t) { t.cardId = QStringLiteral("c9"); }},
      {"pendingKind", [](BrowserTask& t) { t.pendingKind = QStringLiteral("secret"); }},
      {"secret", [](BrowserTask& t) { t.secret = QStringLiteral("otp"); }},
  };
  // Each change has to set something other than what this base reads as. Setting the status to
  // running, for instance, would change nothing and fail the checks.
  const BrowserTask base = BrowserTask::fromJson(Json{{"id", "t1"}, {"createdAt", "2025-06-11T08:00:00Z"}});
  for (const auto& [name, change] : outside) {
    SCOPED_TRACE(name);
    // A fresh copy for each entry means that exactly one field differs, so a failure points to the
    // field named in the trace.
    BrowserTask other = base;
    change(other);
    EXPECT_TRUE(sameTask(base, other));
    EXPECT_NE(base, other);
  }
  for (const auto& [name, change] : inside) {
    SCOPED_TRACE(name);
    BrowserTask other = base;
    change(other);
    EXPECT_FALSE(sameTask(base, other));
    EXPECT_NE(base, other);
  }

  TaskStep step;
  step.step = 3;
  step.detail = QStringLiteral("typed");
  TaskSnapshot a{base, {step}};
  TaskSnapshot b = a;
  // The detail, outcome and time of a step are left out of sameSnapshot, so all three can change
  // at once without making the snapshots differ.
  b.steps[0].detail = QStringLiteral("typed again");
  b.steps[0].outcome = QStringLiteral("ok");
  b.steps[0].at = utc("2025-06-11T08:00:05Z");
  EXPECT_TRUE(sameSnapshot(a, b));
  EXPECT_NE(a, b);
  // The narration does count, so this one change ends the sameness that held above.
  b.steps[0].narration = QStringLiteral("Typing");
  EXPECT_FALSE(sameSnapshot(a, b));
  // Starting again from a takes the changed narration back, which leaves the extra step as the
  // only difference.
  b = a;
  b.steps.append(step);
  EXPECT_FALSE(sameSnapshot(a, b));
}

TEST(TaskSteps, FetchedStepsKeepTheirFieldsAndTakeOnlyWhatTheyLack) {
  auto step = [](int n, std::optional<QString> narration, std::optional<QString> url = std::nullopt) {
    TaskStep s;
    s.step = n;
    s.narration = std::move(narration);
    s.url = std::move(url);
    return s;
  };
  const QList<TaskStep> fetched{step(3, std::nullopt, QStringLiteral("https://a.example/3")), step(1, QStringLiteral("Opening"))};
  const QList<TaskStep> current{step(3, QStringLiteral("Typing"), QStringLiteral("https://a.example/old")),
                                step(2, QStringLiteral("Looking"))};
  // Step 3 is in both lists: its fetched url replaces the old one, and the narration it lacks is
  // filled in from the current step. Step 2, known only to the current list, is kept. The result
  // runs 1, 2, 3 although the fetched list starts with 3.
  const QList<TaskStep> merged = mergeTaskSteps(fetched, current);
  ASSERT_EQ(merged.size(), 3);
  EXPECT_EQ(merged[0], step(1, QStringLiteral("Opening")));
  EXPECT_EQ(merged[1], step(2, QStringLiteral("Looking")));
  EXPECT_EQ(merged[2], step(3, QStringLiteral("Typing"), QStringLiteral("https://a.example/3")));
}

TEST(TaskSteps, WorkspaceMergeTakesTheNewerStepWhole) {
  // A type local to this test shows that mergeSteps works on other types than TaskStep. The
  // defaulted operator== is what lets the lists be compared below.
  struct Step {
    int step = 0;
    QString narration;
    std::optional<QString> status;
    bool operator==(const Step&) const = default;
  };
  // Step 2 is in both lists, and the one from the second list replaces the first whole. Its unset
  // status stays unset and "done" is not carried over, whereas mergeTaskSteps would fill such a
  // gap. The second list comes as 3, 2 and is put in order.
  const QList<Step> merged = mergeSteps(QList<Step>{{1, QStringLiteral("a"), QStringLiteral("done")}, {2, QStringLiteral("b"), QStringLiteral("done")}},
                                        QList<Step>{{3, QStringLiteral("c"), {}}, {2, QStringLiteral("b2"), {}}});
  EXPECT_EQ(merged, (QList<Step>{{1, QStringLiteral("a"), QStringLiteral("done")}, {2, QStringLiteral("b2"), {}}, {3, QStringLiteral("c"), {}}}));
}

}  // namespace
}  // namespace vemba
