/*
 * Pins down how a conversation's task entry combines two sources: fetches from the server and live
 * events sent through the dispatcher. TaskState wires the scripted back-end, a provider container
 * and the dispatcher together on virtual time, and records when each newest-task read arrived, so
 * tests can compare exact fetch times. They show that plain requests wait 1,200 ms after the last
 * fetch began, or 15 s while events flow, and that urgent ones keep to the shorter gap. The rest
 * cover how fetched and event-fed data merge, and what a missing conversation, a failed reply or a
 * change of user does.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/network/api_providers.h"
#include "core/network/app_event_dispatcher.h"
#include "core/network/live_routes.h"
#include "features/auth/domain/auth_providers.h"
#include "features/conversations/data/thread_live_events.h"
#include "features/conversations/presentation/thread_notifier.h"
#include "features/conversations/presentation/thread_stall_notifier.h"
#include "features/tasks/data/browser_task_notifier.h"
#include "features/tasks/data/task_live_events.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/fixed_token_provider.h"
#include "support/sign_in_backend.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// The entry under test is keyed by this id, and taskJson and event() spell out the same value;
// changing one means changing them all.
const QString kConversation = QStringLiteral("conv-1");

// The creation time decides which of two tasks is newer, so tests about older and newer tasks pass
// their own.
Json taskJson(const char* id, const char* status = "running", const char* created = "2025-06-11T08:00:00Z") {
  return Json{{"id", id}, {"conversationId", "conv-1"}, {"goal", "Book a table"}, {"status", status}, {"createdAt", created}};
}

// One conversation's task entry over the scripted back-end on a FakeHttpClient, on virtual time, with the
// live events going through the app's dispatcher and every value it published.
struct TaskState {
  // Routes are added before serve(), which hands them to the dispatcher; a test that needs more,
  // such as the conversation routes, adds them in between.
  TaskState() { addTaskRoutes(routes); }

  // Builds the container and then the dispatcher that works on it, and starts watching. The
  // watching alone causes no fetch, so a test begins with an empty list of reads.
  void serve() {
    backend.serveOn(*http);
    container = std::make_unique<Container>(std::vector<Override>{
        httpClientProvider.overrideWithValue(std::shared_ptr<HttpClient>(http)),
        authTokenProvider.overrideWithValue(std::shared_ptr<AuthTokenProvider>(std::make_shared<FixedTokenProvider>())),
        apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
        currentUidProvider.overrideWith([this](Ref&) { return uid; })});
    dispatcher = std::make_unique<AppEventDispatcher>(*container, routes);
    watch();
  }
  // The subscription keeps the entry alive; closing it and flushing the clock lets the entry go.
  // Calling this again then makes a new one, with nothing remembered from the old.
  void watch() {
    keep = container->listen(browserTaskProvider(kConversation),
                             [this](const std::optional<TaskSnapshot>& next) { seen.push_back(next); });
  }

  BrowserTaskNotifier& entry() { return *container->read(browserTaskProvider(kConversation).notifier()); }
  std::optional<TaskSnapshot> value() { return container->read(browserTaskProvider(kConversation)); }

  // Starts the fetch without waiting for it; its replies arrive as the clock is advanced.
  void refresh() { testing::start(entry().refresh()); }
  // The conversation id is set on the event itself. One test builds its event by hand to leave it
  // out and name the conversation in the data instead.
  void event(const char* type, const Json& data) {
    dispatcher->dispatch(AppEvent::fromJson(Json{{"seq", ++seq}, {"type", type}, {"conversationId", "conv-1"}, {"data", data}}));
  }
  // Dispatches the frames the back-end sent since the last call, as the stream carries them.
  void hear() {
    const QList<QByteArray> frames = backend.frames();
    for (; heard < frames.size(); ++heard) dispatcher->dispatch(AppEvent::decode(frames[heard]));
  }
  // The user provider reads uid when it is rebuilt, so the field has to change before the provider
  // is invalidated; the flush lets its dependents settle.
  void switchUser(const char* next) {
    uid = QString::fromLatin1(next);
    container->invalidate(currentUidProvider);
    clock.flush();
  }

  // When each newest-task read arrived, in virtual ms since the start.
  QList<qint64> reads() const {
    QList<qint64> out;
    // Arrival times are turned into offsets from the clock's start, so a fetch at the outset reads
    // as 0.
    for (const auto& r : backend.received("GET", QStringLiteral("list"))) out << FakeClock::defaultStart().msecsTo(r.at);
    return out;
  }
  // Takes a point in time, not a span: at 500, advanceTo(1200) moves 700 ms. Targets must not lie
  // before the present.
  void advanceTo(qint64 ms) { clock.advance(Duration(ms - clock.elapsedMs())); }

  // Declared first and so destroyed last: the container and the dispatcher go before the clock,
  // the back-end and the client they use.
  FakeClock clock;
  SignInBackend backend;
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  std::optional<QString> uid = QStringLiteral("u1");
  LiveRoutes routes;
  std::unique_ptr<Container> container;
  std::unique_ptr<AppEventDispatcher> dispatcher;
  Subscription keep;
  // Every value the entry published, in order, so a test can also rule out one that appeared
  // briefly.
  std::vector<std::optional<TaskSnapshot>> seen;
  int seq = 0;
  qsizetype heard = 0;
};

// The wait is measured from the start of the last fetch, not from the moment of asking. Asked at
// 500 after a fetch at 0, the next comes at 1200.
TEST(BrowserTaskState, RefreshSoonSpacesFetchesFromTheLastStart) {
  struct Case {
    const char* name;
    std::function<void(TaskState&)> script;
    QList<qint64> reads;
  };
  // An event for a task the entry does not hold asks for a fetch "now": with a fresh entry, at once.
  auto eventAtStart = [](TaskState& s) { s.event("task.step", Json{{"taskId", "t-9"}, {"step", 1}}); };
  // With events flowing, the gap is 15 s: a fetch begun at 9500 and a request at 10000 give 24500.
  // Once the last event is 30 s old the short gap is back: 29500 plus 1200 gives 30700.
  const std::vector<Case> cases{
      {"a fresh entry fetches at once", [](TaskState& s) { s.entry().refreshSoon(); }, {0}},
      {"two asks in a row fetch once",
       [](TaskState& s) {
         s.entry().refreshSoon();
         s.entry().refreshSoon();
       },
       {0}},
      {"500 ms after a fetch without events: 700 ms more",
       [](TaskState& s) {
         s.entry().refreshSoon();
         s.advanceTo(500);
         s.entry().refreshSoon();
       },
       {0, 1200}},
      {"500 ms after a fetch, an event 10 s ago: 14.5 s more",
       [&](TaskState& s) {
         eventAtStart(s);
         s.advanceTo(9500);
         // A direct refresh is not held back by the 15 s gap: it fetches here, 9.5 s after the
         // first, and becomes the start from which the next wait counts.
         s.refresh();
         s.advanceTo(10000);
         s.entry().refreshSoon();
       },
       {0, 9500, 24500}},
      {"an event exactly 30 s ago no longer flows",
       [&](TaskState& s) {
         eventAtStart(s);
         s.advanceTo(29500);
         s.refresh();
         s.advanceTo(30000);
         // Pins the boundary: at exactly 30 s the events no longer count as flowing.
         EXPECT_FALSE(s.entry().eventsFlowing());
         s.entry().refreshSoon();
       },
       {0, 29500, 30700}},
      {"now replaces a pending 15 s fetch with one 1,200 ms after the last start",
       [&](TaskState& s) {
         eventAtStart(s);
         s.advanceTo(500);
         s.entry().refreshSoon();
         s.advanceTo(600);
         // The argument means “now”: the fetch pending for 15000 is dropped and one at 1200 takes
         // its place.
         s.entry().refreshSoon(true);
       },
       {0, 1200}},
      {"without now a pending fetch stands",
       [&](TaskState& s) {
         eventAtStart(s);
         s.advanceTo(500);
         s.entry().refreshSoon(true);
         // The reverse order: a plain request must not push the fetch already set for 1200 back to
         // 15000.
         s.entry().refreshSoon();
       },
       {0, 1200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaskState s;
    s.serve();
    c.script(s);
    // Runs far past the latest expected time, so a surplus fetch would show up in the list.
    s.advanceTo(60000);
    EXPECT_EQ(s.reads(), c.reads);
  }
}

// The server's own frames keep the shown task current with no fetch of their own.
TEST(BrowserTaskState, TheServersFramesKeepTheShownTaskCurrent) {
  TaskState s;
  // Step 1 has no frame, which lets the later check tell the last step with a frame from the last
  // step.
  s.backend.putTask(kConversation, taskJson("t1"), {Json{{"step", 1}, {"action", "open"}, {"url", "https://www.myntra.com/"}}});
  s.serve();
  s.refresh();
  s.advanceTo(1000);
  s.backend.addStep(QStringLiteral("t1"), Json{{"step", 2}, {"action", "ask_code"}, {"frameId", "f2"}});
  s.backend.updateTask(QStringLiteral("t1"),
                       Json{{"status", "waiting_user"},
                            {"steps", 2},
                            {"pending", {{"cardId", "c-otp"}, {"kind", "secret"}, {"question", "The code sent to ••3210?"}}}});
  // Both changes reach the entry here and through no other path; the single read at 0 was made
  // before they happened.
  s.hear();
  ASSERT_TRUE(s.value());
  EXPECT_EQ(s.value()->task.status, TaskStatus::waitingUser);
  EXPECT_EQ(s.value()->task.cardId, QStringLiteral("c-otp"));
  EXPECT_EQ(s.value()->task.question, QStringLiteral("The code sent to ••3210?"));
  ASSERT_EQ(s.value()->steps.size(), 2);
  EXPECT_EQ(s.value()->lastFramed()->step, 2);
  EXPECT_EQ(s.value()->stepsTaken(), 2);
  // A minute passes with no further read, so the frames neither caused a fetch nor left one
  // pending.
  s.advanceTo(60000);
  EXPECT_EQ(s.reads(), (QList<qint64>{0}));
}

// Three refreshes arrive while the first is still reading. They must neither start fetches beside
// it nor queue up one each.
TEST(BrowserTaskState, RefreshesDuringAFetchCollapseIntoOneFollowUp) {
  TaskState s;
  s.backend.putTask(kConversation, taskJson("t1"));
  // Each read is held for a second, and a fetch that finds a task makes two of them: the newest
  // task, then that task with its steps.
  s.backend.holdReads(1s);
  s.serve();
  s.refresh();
  for (qint64 at : {100, 200, 300}) {
    s.advanceTo(at);
    s.refresh();
  }
  s.advanceTo(60000);
  // The first fetch ends at 2 s (two held reads); its follow-up starts at once, 1,200 ms being past.
  EXPECT_EQ(s.reads(), (QList<qint64>{0, 2000}));
  ASSERT_TRUE(s.value());
  EXPECT_EQ(s.value()->task.id, QStringLiteral("t1"));
}

// A 404 is remembered by the entry itself. Neither refresh(), nor a request for “now”, nor a
// change of user makes it fetch again.
TEST(BrowserTaskState, AfterA404NothingIsFetchedUntilTheEntryIsMadeAgain) {
  TaskState s;
  s.backend.missingConversation(kConversation);
  s.serve();
  s.entry().refreshSoon();
  s.advanceTo(1000);
  ASSERT_EQ(s.reads().size(), 1);
  s.refresh();
  s.entry().refreshSoon(true);
  s.switchUser("u2");
  s.entry().refreshSoon(true);
  s.refresh();
  // A minute is ample for a fetch that had merely been put off, so an unchanged count means that
  // none was planned.
  s.advanceTo(60000);
  EXPECT_EQ(s.reads().size(), 1);
  // Events still apply.
  s.event("task.updated", Json{{"taskId", "t1"}, {"task", taskJson("t1")}});
  ASSERT_TRUE(s.value());
  EXPECT_EQ(s.value()->task.id, QStringLiteral("t1"));
  s.advanceTo(70000);
  EXPECT_EQ(s.reads().size(), 1);

  // Dropping the last subscription disposes of the entry, and the 404 is forgotten with it.
  s.keep.close();
  s.clock.flush();
  ASSERT_FALSE(s.container->exists(browserTaskProvider(kConversation)));
  s.watch();
  s.entry().refreshSoon();
  s.clock.flush();
  // One read more than before: the new entry fetches at once, as a fresh one does.
  EXPECT_EQ(s.reads().size(), 2);
}

TEST(BrowserTaskState, OtherFailuresLeaveWhatIsShownAndFetchingGoesOn) {
  TaskState s;
  s.backend.putTask(kConversation, taskJson("t1"));
  // Makes the server answer with a list where a task is expected, so the fetch gets a reply it
  // cannot read.
  s.backend.taskAsList(QStringLiteral("t1"));
  s.serve();
  // The event shows t1 as waiting and, the entry being fresh, also starts the fetch that fails.
  // The server's own copy says running, so a changed status would betray the fetch.
  s.event("task.updated", Json{{"taskId", "t1"}, {"task", taskJson("t1", "waiting_user")}});
  s.advanceTo(1000);
  ASSERT_EQ(s.reads().size(), 1);
  ASSERT_TRUE(s.value());
  EXPECT_EQ(s.value()->task.status, TaskStatus::waitingUser) << "the unreadable task changed nothing";
  s.entry().refreshSoon(true);
  // The request made at 1000 waits until 1200, the gap after the start at 0; a failed fetch counts
  // as a start too.
  s.advanceTo(3000);
  EXPECT_EQ(s.reads().size(), 2);
}

TEST(BrowserTaskState, AFetchThatSawEventsKeepsTheEventFedTaskAndMergesSteps) {
  TaskState s;
  s.backend.putTask(kConversation, taskJson("t1"),
                    {Json{{"step", 3}, {"action", "type"}, {"url", "https://shop.example/login"}}});
  s.serve();
  s.refresh();
  // The first fetch brings step 3 with its action and address but no narration.
  s.clock.flush();
  ASSERT_TRUE(s.value());
  // The server moves on; its update is not heard, but a step event for the same task is, mid-fetch.
  s.backend.updateTask(QStringLiteral("t1"), Json{{"status", "waiting_user"}});
  // From here a fetch takes two seconds, so the one begun at 5000 is still under way when the step
  // event comes at 5500.
  s.backend.holdReads(1s);
  s.advanceTo(5000);
  s.refresh();
  s.advanceTo(5500);
  s.event("task.step", Json{{"taskId", "t1"}, {"step", 3}, {"narration", "Typing the number"}});
  s.advanceTo(6500);
  s.advanceTo(8000);
  ASSERT_TRUE(s.value());
  // The fetched reply says waiting_user, but an event arrived during the fetch, so the task on
  // show keeps its own status. The steps are merged all the same.
  EXPECT_EQ(s.value()->task.status, TaskStatus::running);
  ASSERT_EQ(s.value()->steps.size(), 1);
  const TaskStep step = s.value()->steps[0];
  // Action and address come from the fetch, the narration from the event: the two partial versions
  // of step 3 add up to one.
  EXPECT_EQ(step.action, QStringLiteral("type"));
  EXPECT_EQ(step.url, QStringLiteral("https://shop.example/login"));
  EXPECT_EQ(step.narration, QStringLiteral("Typing the number"));

  // Without events meanwhile the fetched task wins.
  s.advanceTo(20000);
  s.refresh();
  s.advanceTo(25000);
  EXPECT_EQ(s.value()->task.status, TaskStatus::waitingUser);
  // The server never had this narration. It survives because a merge fills gaps and does not empty
  // fields.
  EXPECT_EQ(s.value()->steps[0].narration, QStringLiteral("Typing the number"));
}

// An empty answer can simply be older than the event that announced the task, so it clears the
// entry only when nothing was heard during the fetch.
TEST(BrowserTaskState, NoTaskFoundClearsOnlyWhenNoEventCameMeanwhile) {
  TaskState s;
  s.backend.holdReads(1s);
  s.serve();
  // The event shows the task at once and asks for its steps; the server does not list it yet.
  s.event("task.updated", Json{{"taskId", "t1"}, {"task", taskJson("t1")}});
  s.advanceTo(500);
  // Falls inside the fetch that began at 0 and ends at 1000.
  s.event("task.step", Json{{"taskId", "t1"}, {"step", 1}, {"narration", "Opening"}});
  // The empty answer has just come in, yet task and step are still shown.
  s.advanceTo(1100);
  ASSERT_TRUE(s.value());
  EXPECT_EQ(s.value()->steps.size(), 1);
  s.advanceTo(2000);
  // No event comes between 2000 and the answer at 3000, so this time the empty answer counts.
  s.refresh();
  s.advanceTo(4000);
  EXPECT_FALSE(s.value());
  EXPECT_EQ(s.reads(), (QList<qint64>{0, 2000}));
}

// The three tasks were created an hour apart: t1 at 08:00, t2 at 09:00, t3 at 10:00. With t2 on
// show, t1 is ignored and t3 takes over.
TEST(BrowserTaskState, TaskUpdatesReplaceTheSameTaskIgnoreOlderOnesAndFetchNewerOnes) {
  TaskState s;
  s.backend.putTask(kConversation, taskJson("t2", "running", "2025-06-11T09:00:00Z"),
                    {Json{{"step", 1}, {"narration", "Opening"}}});
  s.serve();
  TaskStep step;
  step.step = 1;
  step.narration = QStringLiteral("Opening");
  s.event("task.updated", Json{{"taskId", "t2"}, {"task", taskJson("t2", "running", "2025-06-11T09:00:00Z")}});
  s.event("task.step", Json{{"taskId", "t2"}, {"step", 1}, {"narration", "Opening"}});
  s.advanceTo(5000);
  // Counted after the start has settled, so later checks measure what each event adds.
  const size_t before = s.reads().size();

  s.event("task.updated", Json{{"taskId", "t2"}, {"task", taskJson("t2", "waiting_user", "2025-06-11T09:00:00Z")}});
  EXPECT_EQ(s.value()->task.status, TaskStatus::waitingUser);
  // Replacing the same task changes its status and leaves the steps alone, since the event carries
  // none.
  EXPECT_EQ(s.value()->steps, QList<TaskStep>{step});

  const std::optional<TaskSnapshot> shown = s.value();
  s.event("task.updated", Json{{"taskId", "t1"}, {"task", taskJson("t1", "done", "2025-06-11T08:00:00Z")}});
  EXPECT_EQ(s.value(), shown);
  s.advanceTo(10000);
  EXPECT_EQ(size_t(s.reads().size()), before) << "an older task asks for nothing";

  s.event("task.updated", Json{{"taskId", "t3"}, {"task", taskJson("t3", "queued", "2025-06-11T10:00:00Z")}});
  EXPECT_EQ(s.value()->task.id, QStringLiteral("t3"));
  // Steps belong to their task: those of t2 must not appear under t3 while its own are being
  // fetched.
  EXPECT_TRUE(s.value()->steps.isEmpty());
  s.clock.flush();
  EXPECT_EQ(size_t(s.reads().size()), before + 1) << "its steps are fetched at once";
}

// Step 2 is sent before step 1, and the list still ends up ordered by number.
TEST(BrowserTaskState, StepEventsFillTheShownStepOrFetchTheirTask) {
  TaskState s;
  s.backend.putTask(kConversation, taskJson("t1"));
  s.serve();
  s.event("task.updated", Json{{"taskId", "t1"}, {"task", taskJson("t1")}});
  s.event("task.step", Json{{"taskId", "t1"}, {"step", 2}, {"url", "https://a.example/2"}});
  s.event("task.step", Json{{"taskId", "t1"}, {"step", 1}, {"narration", "Opening"}});
  s.advanceTo(5000);
  const size_t before = s.reads().size();
  // Repeats step 2 with another address and a narration it lacked: the address already known stays
  // and the narration is added, with no fetch.
  s.event("task.step",
          Json{{"taskId", "t1"}, {"step", 2}, {"url", "https://a.example/other"}, {"narration", "Reading the page"}});
  ASSERT_EQ(s.value()->steps.size(), 2);
  EXPECT_EQ(s.value()->steps[0].step, 1);
  EXPECT_EQ(s.value()->steps[1].url, QStringLiteral("https://a.example/2")) << "known fields stay";
  EXPECT_EQ(s.value()->steps[1].narration, QStringLiteral("Reading the page")) << "missing ones are filled";
  EXPECT_EQ(size_t(s.reads().size()), before);

  for (const Json& other : {Json{{"taskId", "t9"}, {"step", 1}}, Json{{"step", 1}}}) {
    SCOPED_TRACE(other.dump());
    const size_t reads = s.reads().size();
    // Moves past the 1,200 ms gap, so the fetch caused by the event comes at once and a flush is
    // enough to see it.
    s.advanceTo(s.clock.elapsedMs() + 5000);
    s.event("task.step", other);
    s.clock.flush();
    EXPECT_EQ(size_t(s.reads().size()), reads + 1);
    // A step of another task, or of none named, asks for a fetch but is never added to the steps
    // on show.
    EXPECT_EQ(s.value()->steps.size(), 2);
  }
}

// For the shown task such an update is an ordinary request and waits for the 15 s gap; for another
// task, or an unnamed one, it asks for “now”.
TEST(BrowserTaskState, AnUpdateWithoutATaskFetchesNowOnlyForAnotherTask) {
  struct Case {
    const char* name;
    Json data;
    qint64 read;  // when the fetch it asks for comes, after the one at 0
  };
  // The first event starts a fetch at 0 and the row's event comes at 100, so the second fetch is
  // due at 15000 or 1200.
  const std::vector<Case> cases{
      {"the shown task", Json{{"taskId", "t1"}, {"task", "gone"}}, 15000},
      {"another task", Json{{"taskId", "t2"}}, 1200},
      {"no task named", Json::object(), 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaskState s;
    s.backend.putTask(kConversation, taskJson("t1"));
    s.serve();
    s.event("task.updated", Json{{"taskId", "t1"}, {"task", taskJson("t1")}});
    s.advanceTo(100);
    s.event("task.updated", c.data);
    s.advanceTo(20000);
    EXPECT_EQ(s.reads(), (QList<qint64>{0, c.read}));
    // An update without a readable task leaves the shown one in place.
    EXPECT_EQ(s.value()->task.id, QStringLiteral("t1"));
  }
}

TEST(BrowserTaskState, CancelSendsOnlyForATaskStillGoingAndRefreshesAfterAFailureToo) {
  struct Case {
    const char* status;
    bool fails;
    bool sends;
  };
  // Interrupted counts as still going, so it is cancelled like a waiting task; done, failed and
  // cancelled send nothing.
  const std::vector<Case> cases{
      {"done", false, false},       {"failed", false, false},      {"cancelled", false, false},
      {"interrupted", false, true}, {"waiting_user", false, true}, {"interrupted", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + (c.fails ? ", the request failing" : ""));
    TaskState s;
    s.backend.putTask(kConversation, taskJson("t1", c.status));
    if (c.fails) s.backend.failTaskPosts(500);
    s.serve();
    s.event("task.updated", Json{{"taskId", "t1"}, {"task", taskJson("t1", c.status)}});
    // Puts the fetch at 0 well behind, so the one after a cancel is not held up by the gap.
    s.advanceTo(5000);
    const size_t reads = s.reads().size();
    auto done = testing::start(s.entry().cancel());
    s.clock.flush();
    // The coroutine ends without an error even when the request is answered with 500, so callers
    // have no failure to catch.
    EXPECT_TRUE(done->done && !done->error);
    EXPECT_EQ(s.backend.received("POST", QStringLiteral("cancel")).size(), c.sends ? 1 : 0);
    EXPECT_EQ(size_t(s.reads().size()), reads + (c.sends ? 1 : 0));
  }
}

// The fetch begun for u1 would end at 2000. The user changes at 1500, between its two replies, and
// what it brings must be thrown away.
TEST(BrowserTaskState, AFetchUnderWayWhenTheUserChangesPublishesNothing) {
  TaskState s;
  s.backend.putTask(kConversation, taskJson("t1"));
  s.backend.holdReads(1s);
  s.serve();
  s.refresh();
  s.advanceTo(1500);
  s.switchUser("u2");
  s.advanceTo(10000);
  EXPECT_FALSE(s.value());
  // Looks at the whole history, since a value shown and then cleared would not be seen in the
  // final state.
  for (const auto& v : s.seen) EXPECT_FALSE(v) << "the previous user's task was published";
  // The new user's entry fetches as usual.
  s.refresh();
  s.advanceTo(20000);
  ASSERT_TRUE(s.value());
  EXPECT_EQ(s.value()->task.id, QStringLiteral("t1"));
}

// A burst of steps of a task the entry does not show asks for a fetch each time; the fetches keep their gap.
TEST(BrowserTaskState, ABurstOfEventsForAnotherTaskFetchesAtMostOncePer1200Ms) {
  TaskState s;
  s.backend.putTask(kConversation, taskJson("t1"));
  s.serve();
  s.refresh();
  s.clock.flush();
  // 500 events, 20 ms apart, cover 0 to 9980 ms, and each one asks for a fetch “now”.
  for (int i = 0; i < 500; ++i) {
    s.advanceTo(20 * i);
    s.event("task.step", Json{{"taskId", "t-other"}, {"step", i + 1}});
  }
  s.advanceTo(12000);
  const QList<qint64> reads = s.reads();
  // Makes sure the loop below has at least one gap to check.
  ASSERT_GE(reads.size(), 2);
  // 10000 / 1200 is 8 in whole numbers; the two extra allow for the fetch at 0 and one still due
  // after the last event.
  EXPECT_LE(reads.size(), 10000 / 1200 + 2);
  for (qsizetype i = 1; i < reads.size(); ++i) EXPECT_GE(reads[i] - reads[i - 1], 1200) << "fetch " << i;
  EXPECT_EQ(s.backend.received("GET", QString()).size(), reads.size()) << "each found the task and read it";
}

TEST(BrowserTaskState, EventsReachOnlyAnEntryThatExists) {
  TaskState s;
  s.serve();
  s.keep.close();
  s.clock.flush();
  ASSERT_FALSE(s.container->exists(browserTaskProvider(kConversation)));
  s.event("task.updated", Json{{"taskId", "t1"}, {"task", taskJson("t1")}});
  s.event("task.step", Json{{"taskId", "t1"}, {"step", 1}});
  s.clock.flush();
  // Applying an event must not create the entry as a side effect, or every conversation mentioned
  // by an event would start fetching.
  EXPECT_FALSE(s.container->exists(browserTaskProvider(kConversation)));
  EXPECT_TRUE(s.reads().isEmpty());

  // A conversation named only by the data still finds its entry.
  s.watch();
  // This event has no conversation id of its own; the one inside its data has to lead to the
  // entry.
  s.dispatcher->dispatch(AppEvent::fromJson(
      Json{{"seq", 9}, {"type", "task.updated"}, {"data", {{"conversationId", "conv-1"}, {"task", taskJson("t1")}}}}));
  ASSERT_TRUE(s.value());
  EXPECT_EQ(s.value()->task.id, QStringLiteral("t1"));
}

// The open conversation's task is fetched "now" after a resync or the app's return, and when its thread
// stalls; an entry without a task, or none at all, is left alone.
TEST(BrowserTaskState, AResyncAndAStalledThreadFetchTheOpenConversationsTaskNow) {
  TaskState s;
  // Has to come before serve(), where the dispatcher is given the routes.
  addConversationRoutes(s.routes);
  s.backend.putTask(kConversation, taskJson("t1"));
  s.serve();
  // A resync refetches the task of the open conversation, so the test has to say which one is
  // open.
  s.container->read(openConversationIdProvider.notifier())->setState(kConversation);
  s.dispatcher->resync(true, false);
  s.advanceTo(1000);
  // The entry exists because it is watched, but holds no task, and that is not enough for a resync
  // to fetch.
  EXPECT_TRUE(s.reads().isEmpty()) << "no task held yet";

  s.event("task.updated", Json{{"taskId", "t1"}, {"task", taskJson("t1")}});
  s.advanceTo(3000);
  ASSERT_EQ(s.reads(), (QList<qint64>{1000}));
  // Events flow, so only "now" fetches before 15 s have passed.
  s.dispatcher->resync(true, false);
  s.advanceTo(5000);
  s.dispatcher->resync(false, true);
  s.advanceTo(7000);
  liveStallSignals(*s.container)->refreshBrowserTaskSoon(kConversation);
  s.advanceTo(8000);
  // Nothing watches conv-2, so the signal finds no entry; it must not make one, as the last check
  // confirms.
  liveStallSignals(*s.container)->refreshBrowserTaskSoon(QStringLiteral("conv-2"));
  s.advanceTo(14000);
  // The event gives 1000; two resyncs and the stall give the rest. The fetches lie 2 s apart, more
  // than the short gap and far less than 15 s, so each was made as “now”.
  EXPECT_EQ(s.reads(), (QList<qint64>{1000, 3000, 5000, 7000}));
  EXPECT_FALSE(s.container->exists(browserTaskProvider(QStringLiteral("conv-2"))));
}

}  // namespace
}  // namespace vemba
