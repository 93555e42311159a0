/*
 * Exercises a conversation's workspace state from three sides: the records alone, the notifier fed
 * by fetches and live events, and the row widget drawn from it. The fixtures hold a scripted
 * back-end, a fake clock and a provider container, so a test puts tasks in the back-end, starts a
 * load or dispatches an event, and moves the clock to let replies arrive. What the notifier then
 * holds is read back through the provider. Replies wait on virtual time, so a check made before
 * the clock moves sees the state in between.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>

#include <functional>

#include "core/network/api_providers.h"
#include "core/network/app_event_dispatcher.h"
#include "core/network/live_routes.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/vemba_toast.h"
#include "features/auth/domain/auth_providers.h"
#include "features/workspace/data/workspace_task_notifier.h"
#include "features/workspace/presentation/workspace_progress_row.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/json_variants.h"
#include "support/fixed_token_provider.h"
#include "support/overlay_window.h"
#include "support/task_outcome.h"
#include "support/workspace_backend.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// Equals the default conversation of task() and Workspace::event(); the three must change
// together, or events would stop reaching the entry under test.
const QString kConv = QStringLiteral("conv-1");

// The start time matters as much as the id: the state tests decide which of two tasks is newer by
// it, so a rival task needs its own value here.
Json task(const char* id, const char* status = "running", const char* started = "2025-06-11T08:00:00Z",
          const char* conversation = "conv-1") {
  return Json{{"id", id}, {"conversationId", conversation}, {"goal", "Draft the report"}, {"status", status},
              {"startedAt", started}};
}

// The steps get numbers and titles but no time, and the snapshot has no narration of its own, so a
// headline test sees only the status text unless it sets one.
WorkspaceSnapshot snapshot(const Json& t, QList<int> steps = {}) {
  QList<WorkspaceStep> held;
  for (int n : steps) held.append(WorkspaceStep{n, QStringLiteral("step %1").arg(n), QString(), std::nullopt});
  return WorkspaceSnapshot{WorkspaceTask::fromJson(t), held, std::nullopt};
}

TEST(WorkspaceRecords, StatusHeadlineStepCountAndCaption) {
  EXPECT_EQ(parseWorkspaceStatus("waiting_user"), WorkspaceStatus::waitingUser);
  // A status outside the known set, the empty one included, reads as running instead of failing.
  EXPECT_EQ(parseWorkspaceStatus("paused"), WorkspaceStatus::running);
  EXPECT_EQ(parseWorkspaceStatus(""), WorkspaceStatus::running);
  // Round trip: the text written for a status must parse back to the same status.
  for (WorkspaceStatus s : {WorkspaceStatus::queued, WorkspaceStatus::waitingUser, WorkspaceStatus::interrupted})
    EXPECT_EQ(parseWorkspaceStatus(wireValue(s)), s);

  struct Case {
    const char* name;
    WorkspaceSnapshot snap;
    QString headline;
    int steps;
    QString caption;
  };
  // The task's own count and the steps held can disagree, and the larger wins: a count of 2 with
  // steps 1 to 4 held gives 4, while a count of 7 with none held gives 7.
  Json two = task("w1");
  two["steps"] = 2;
  Json seven = task("w1");
  seven["steps"] = 7;
  WorkspaceSnapshot waiting = snapshot(task("w1", "waiting_user"), {1, 2, 3});
  // The padding is deliberate: the expected headline is "Checking the figures" without the outer
  // spaces.
  waiting.narration = QStringLiteral("  Checking the figures  ");
  const std::vector<Case> cases{
      {"queued, no narration", snapshot(task("w1", "queued")), "Getting ready…", 0, ""},
      {"running, no narration", snapshot(task("w1")), "Working on it…", 0, ""},
      {"task says 2, steps 1 to 4 held", snapshot(two, {1, 2, 3, 4}), "Working on it…", 4, "Step 4"},
      {"task says 7, no steps", snapshot(seven), "Working on it…", 7, "Step 7"},
      {"waiting at step 3", waiting, "Checking the figures", 3, "Waiting for you · Step 3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.snap.headline(), c.headline) << c.name;
    EXPECT_EQ(c.snap.stepCount(), c.steps) << c.name;
    EXPECT_EQ(c.snap.caption(), c.caption) << c.name;
  }
  // The status stays "running" here, so the end time alone must make the task not live. The last
  // check is the reverse: "done" with no end time is not live either.
  Json ended = task("w1");
  ended["endedAt"] = "2025-06-11T08:05:00Z";
  EXPECT_TRUE(WorkspaceTask::fromJson(task("w1", "waiting_user")).isLive());
  EXPECT_FALSE(WorkspaceTask::fromJson(ended).isLive());
  EXPECT_FALSE(WorkspaceTask::fromJson(task("w1", "done")).isLive());
}

// One conversation's workspace entry over the scripted back-end on virtual time, the live events going
// through the app's dispatcher and its registered routes.
struct Workspace {
  // The back-end registers its routes before the container exists, so no provider can send a
  // request that has no reply. The user override captures this and reads the uid field when it is
  // evaluated, so the fixture must stay in place, and a new uid shows only once the provider is
  // invalidated.
  Workspace() {
    backend.serveOn(*http);
    container = std::make_unique<Container>(std::vector<Override>{
        httpClientProvider.overrideWithValue(std::shared_ptr<HttpClient>(http)),
        authTokenProvider.overrideWithValue(std::shared_ptr<AuthTokenProvider>(std::make_shared<FixedTokenProvider>())),
        apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
        currentUidProvider.overrideWith([this](Ref&) { return uid; })});
    dispatcher = std::make_unique<AppEventDispatcher>(*container, LiveRoutes::registered());
    // Holds a listener for the fixture's whole life, so the entry stays in use between the
    // separate reads that value() and entry() make.
    keep = container->listen(workspaceTaskProvider(kConv), [](const std::optional<WorkspaceSnapshot>&) {});
  }
  WorkspaceTaskNotifier& entry() { return *container->read(workspaceTaskProvider(kConv).notifier()); }
  std::optional<WorkspaceSnapshot> value() { return container->read(workspaceTaskProvider(kConv)); }
  // Starting the load does not wait for its reply; the 10 ms that follow let an undelayed one
  // arrive. Tests that hold reads back start the load themselves and pick their own times.
  void load() {
    testing::start(entry().load());
    clock.advance(10ms);
  }
  // Each event takes the next sequence number. A null conversation leaves the member out of the
  // envelope, so the event can be placed only by what its data says. The 10 ms also let a fetch
  // set off by the event finish before the caller checks anything.
  void event(const char* type, const Json& data, const char* conversation = "conv-1") {
    Json e{{"seq", ++seq}, {"type", type}, {"data", data}};
    if (conversation) e["conversationId"] = conversation;
    dispatcher->dispatch(AppEvent::fromJson(e));
    clock.advance(10ms);
  }
  // Needs a held task, since the optional is dereferenced unchecked. The local copy keeps the list
  // alive through the loop; looping straight over value()->steps would leave a dangling reference
  // to a temporary.
  QList<int> stepNumbers() {
    QList<int> out;
    const std::optional<WorkspaceSnapshot> held = value();
    for (const WorkspaceStep& s : held->steps) out << s.step;
    return out;
  }

  // Members are destroyed from the last to the first: the subscription and dispatcher go before
  // the container they were made from, and the clock outlives them all.
  FakeClock clock;
  WorkspaceBackend backend;
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  std::optional<QString> uid = QStringLiteral("u1");
  std::unique_ptr<Container> container;
  std::unique_ptr<AppEventDispatcher> dispatcher;
  Subscription keep;
  int seq = 0;
};

// A task or step read from an event's data is the record its text reads as, however its members are written.
TEST(WorkspaceRecords, ReadFromAnEventAsFromTheirText) {
  // Fills the optional members too, with a fraction in the end time and a number and a null among
  // the media ids, so both readers must treat odd entries alike.
  const Json fullTask = Json::parse(R"({"id":"w1","status":"waiting_user","conversationId":"conv-1","goal":"Plan",
    "outcome":"ok","steps":3,"narration":"Reading","startedAt":"2025-06-11T08:00:00Z","endedAt":"2025-06-11T09:00:00.5Z",
    "outMediaIds":["m1",2,null]})");
  const Json fullStep = Json::parse(R"({"step":4,"narration":"Placing","status":"done","at":"2025-06-11T08:30:00Z"})");
  // No expected record is spelled out: the same text goes once through the event decoder and once
  // through the plain JSON parser, and the two results must be equal. The trace prints the variant
  // that broke.
  for (const Json& variant : test::variantsOf(fullTask)) {
    const std::string text = R"({"type":"workspace.updated","data":{"task":)" + variant.dump() + "}}";
    SCOPED_TRACE(text);
    EXPECT_EQ(WorkspaceTask::fromEvent(AppEvent::decode(QByteArray::fromStdString(text)).data.object("task")),
              WorkspaceTask::fromJson(Json::parse(text)["data"]["task"]));
  }
  for (const Json& variant : test::variantsOf(fullStep)) {
    const std::string text = R"({"type":"workspace.step","data":{"step":)" + variant.dump() + "}}";
    SCOPED_TRACE(text);
    EXPECT_EQ(WorkspaceStep::fromEvent(AppEvent::decode(QByteArray::fromStdString(text)).data.object("step")),
              WorkspaceStep::fromJson(Json::parse(text)["data"]["step"]));
  }
}

TEST(WorkspaceState, StepEventsMergeInOrderOrFetchTheirTask) {
  Workspace w;
  w.backend.putTask(task("w1"), {Json{{"step", 1}, {"narration", "Opened the sheet"}}});
  w.load();
  ASSERT_TRUE(w.value());
  EXPECT_EQ(w.value()->task.id, "w1");
  // Step 3 arrives before step 2, then again with new words. The list must end up sorted by number
  // with one entry per number, and the narration follows the last event.
  w.event("workspace.step", Json{{"taskId", "w1"}, {"step", {{"step", 3}, {"narration", "Summed"}}}});
  w.event("workspace.step", Json{{"taskId", "w1"}, {"step", {{"step", 2}, {"narration", "Sorted"}}}});
  w.event("workspace.step", Json{{"taskId", "w1"}, {"step", {{"step", 3}, {"narration", "Summed again"}}}});
  // Step 1 exists only in the back-end and is missing here because the load brought the task
  // without its steps; the zero single-task reads below confirm that.
  EXPECT_EQ(w.stepNumbers(), (QList<int>{2, 3}));
  EXPECT_EQ(w.value()->narration, "Summed again");
  EXPECT_EQ(w.backend.taskReads(), 0);

  // A step of a task not held fetches that task, which is newer: it replaces the state.
  w.backend.putTask(task("w2", "running", "2025-06-11T09:00:00Z"), {Json{{"step", 1}, {"narration", "Began"}}});
  // The fetch finishes within this call. The headline is then the fetched "Began", not the event's
  // "Next", so the reply has replaced the state as a whole.
  w.event("workspace.step", Json{{"taskId", "w2"}, {"step", {{"step", 2}, {"narration", "Next"}}}});
  EXPECT_EQ(w.backend.taskReads(), 1);
  EXPECT_EQ(w.value()->task.id, "w2");
  EXPECT_EQ(w.value()->headline(), "Began");
  // Bad steps are ignored.
  w.event("workspace.step", Json{{"taskId", ""}, {"step", {{"step", 9}}}});
  w.event("workspace.step", Json{{"taskId", "w2"}, {"step", "nine"}});
  // The count is still 1, so neither the empty task id nor the step that is a string led to a
  // fetch.
  EXPECT_EQ(w.backend.taskReads(), 1);
}

TEST(WorkspaceState, UpdatesOfOtherConversationsAndOlderTasksAreIgnored) {
  Workspace w;
  w.backend.putTask(task("w1", "running", "2025-06-11T08:00:00Z"));
  w.load();
  struct Case {
    const char* name;
    Json data;
    const char* conversation;
    QString heldId;
    WorkspaceStatus heldStatus;
  };
  // The cases run in order on one fixture, each starting from what the last one left. The held w1
  // started at 08:00, so 07:00 is ignored and 10:00 replaces it. The first case starts later than
  // w1 yet is ignored, because the task itself names conv-2 although the envelope says conv-1. The
  // replacing case has to stay last.
  const std::vector<Case> cases{
      {"another conversation's task", Json{{"task", task("x9", "running", "2025-06-11T09:00:00Z", "conv-2")}},
       "conv-1", "w1", WorkspaceStatus::running},
      {"an older task", Json{{"task", task("w0", "running", "2025-06-11T07:00:00Z")}}, "conv-1", "w1",
       WorkspaceStatus::running},
      {"no task object", Json{{"task", "w1"}}, "conv-1", "w1", WorkspaceStatus::running},
      {"the held task, by the data's conversation", Json{{"task", task("w1", "waiting_user")}}, nullptr, "w1",
       WorkspaceStatus::waitingUser},
      {"a newer task", Json{{"task", task("w3", "queued", "2025-06-11T10:00:00Z")}}, "conv-1", "w3",
       WorkspaceStatus::queued},
  };
  for (const Case& c : cases) {
    w.event("workspace.updated", c.data, c.conversation);
    EXPECT_EQ(w.value()->task.id, c.heldId) << c.name;
    EXPECT_EQ(w.value()->task.status, c.heldStatus) << c.name;
  }
}

TEST(WorkspaceState, ALoadOverlappedByAnEventChangesNothingAndA404EndsLoading) {
  Workspace w;
  w.backend.putTask(task("w1", "running", "2025-06-11T08:00:00Z"));
  w.backend.holdReads(300ms);
  // The reply is due at 300 ms and the event comes at 100 ms, while nothing is held yet. By the
  // check the clock stands at 610 ms, so the reply with w1 has come and must not have displaced
  // w2.
  testing::start(w.entry().load());
  w.clock.advance(100ms);
  w.event("workspace.updated", Json{{"task", task("w2", "queued", "2025-06-11T08:30:00Z")}});
  w.clock.advance(500ms);
  EXPECT_EQ(w.value()->task.id, "w2");

  Workspace gone;
  gone.backend.missingConversation(kConv);
  gone.load();
  // The second load must send nothing: once the conversation is known to be gone, the list count
  // stays at 1.
  gone.load();
  EXPECT_EQ(gone.backend.listReads(), 1);
  EXPECT_TRUE(gone.entry().gone());
  EXPECT_FALSE(gone.value());
}

TEST(WorkspaceState, ARefreshKeepsTheEventFedTaskAndMergesSteps) {
  Workspace w;
  w.backend.putTask(task("w1"), {Json{{"step", 1}, {"narration", "Fetched one"}}, Json{{"step", 2}, {"narration", "Fetched two"}}});
  w.load();
  // Reads are slowed only after the first load, so that one still ends at once. The refresh is
  // answered at 300 ms, after the events at 100 and 110 ms.
  w.backend.holdReads(300ms);
  testing::start(w.entry().refresh(QStringLiteral("w1")));
  w.clock.advance(100ms);
  w.event("workspace.step", Json{{"taskId", "w1"}, {"step", {{"step", 2}, {"narration", "Evented two"}}}});
  w.event("workspace.updated", Json{{"task", task("w1", "waiting_user")}});
  w.clock.advance(500ms);
  // Step 1 can come only from the fetch, while step 2 and the status exist in both versions and
  // must keep the event's, although the reply arrived later.
  EXPECT_EQ(w.stepNumbers(), (QList<int>{1, 2}));
  EXPECT_EQ(w.value()->steps.at(1).narration, "Evented two");
  EXPECT_EQ(w.value()->task.status, WorkspaceStatus::waitingUser);
}

TEST(WorkspaceState, AChangeOfUserStartsOver) {
  Workspace w;
  w.backend.putTask(task("w1"));
  w.load();
  ASSERT_TRUE(w.value());
  w.uid = QStringLiteral("u2");
  // Changing the field alone does nothing; invalidating makes the override run again and return
  // u2. No load follows, so the entry must be empty even though the back-end still has w1.
  w.container->invalidate(currentUidProvider);
  w.clock.flush();
  EXPECT_FALSE(w.value());
}

// The row above the composer, in a window, on the same back-end.
struct Row : Workspace {
  // Reduced motion is a global setting, so it is set before the row is built and reset in the
  // destructor, or it would carry over into later tests.
  Row() {
    Motion::setReduceMotion(true);
    row = new WorkspaceProgressRow(*container, kConv, window.page);
    row->setGeometry(0, 0, 430, 120);
    row->show();
  }
  // Runs before the window and the base's container are destroyed, so the toast is hidden while
  // both still exist.
  ~Row() {
    VembaToast::hide();
    Motion::setReduceMotion(false);
  }
  // Looked up afresh on each call, so a test never keeps a pointer to a button the row may have
  // rebuilt. Null when there is none.
  QAbstractButton* stop() { return row->findChild<QAbstractButton*>(QStringLiteral("workspace-stop")); }
  // Visibility is measured against the page, so the answer does not depend on the window itself
  // being on screen.
  bool cardShown() {
    QWidget* card = row->findChild<QWidget*>(QStringLiteral("workspace-progress"));
    return card && card->isVisibleTo(window.page);
  }
  QString toast() {
    QWidget* shown = VembaToast::current();
    return shown ? shown->accessibleName() : QString();
  }
  // Being a member of the derived struct, the window is destroyed before the base's container,
  // which the row on its page was built with.
  test::OverlayWindow window{QSize(430, 400)};
  WorkspaceProgressRow* row;
};

TEST(WorkspaceRow, LoadsOnceShowsALiveTaskAndStops) {
  Row r;
  // The row already exists, but the clock has not moved, so the task is in place before the row's
  // own load is answered. The test never calls load(); the single list read is the row's.
  r.backend.putTask(task("w1"), {Json{{"step", 1}, {"narration", "Reading the files"}}});
  r.clock.advance(300ms);
  EXPECT_EQ(r.backend.listReads(), 1);
  EXPECT_TRUE(r.cardShown());
  r.event("workspace.step", Json{{"taskId", "w1"}, {"step", {{"step", 2}, {"narration", "Writing"}}}});
  r.clock.advance(300ms);
  ASSERT_TRUE(r.stop());
  EXPECT_EQ(r.stop()->text(), "Stop");

  // A failed stop says so and reads "Stop" again.
  r.backend.failCancels(500);
  r.stop()->click();
  // Checked before the clock moves, while the cancel request is still unanswered: the button must
  // already be disabled, so a second press cannot send another.
  EXPECT_EQ(r.stop()->text(), "Stopping…");
  EXPECT_FALSE(r.stop()->isEnabled());
  r.clock.advance(300ms);
  EXPECT_EQ(r.toast(), "Couldn't stop it. Try again.");
  EXPECT_EQ(r.stop()->text(), "Stop");
  EXPECT_TRUE(r.stop()->isEnabled());

  // A stop that works ends the task: the row goes.
  r.backend = WorkspaceBackend();
  // Assigning a fresh back-end drops the scripted failure and its tasks, so w1 has to be put
  // again. It also clears the record of cancels, which is why the list below holds this stop
  // alone.
  r.backend.putTask(task("w1"));
  r.stop()->click();
  r.clock.advance(300ms);
  EXPECT_EQ(r.backend.cancels(), QStringList{"w1"});
  EXPECT_FALSE(r.cardShown());
}

}  // namespace
}  // namespace vemba
