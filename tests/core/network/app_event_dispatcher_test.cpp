/*
 * Drives an event dispatcher with hand-made events and compares the calls it makes on its targets
 * with expected strings. The recording targets append to one shared list, so a single comparison
 * covers the target, its arguments and the order. Time is a fake clock moved by hand, which makes
 * the throttling of browser frames exact to the millisecond. The routing table also listens for
 * the beat sent per conversation, and the last tests exercise the pulse and the throttle on their
 * own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/async/latest_throttle.h"
#include "core/network/events_providers.h"
#include "core/utils/debug_log.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

// Events made here share seq 1, and data defaults to an empty object rather than null, so lookups
// in it find nothing instead of meeting another type.
AppEvent ev(const char* type, std::optional<QString> conversationId, Json data = Json::object()) {
  AppEvent e;
  e.seq = 1;
  e.type = QString::fromLatin1(type);
  e.conversationId = std::move(conversationId);
  e.data = std::move(data);
  return e;
}

// Stand-in targets: each records what reached it, as the features' entries would be changed.
class DispatcherTest : public ::testing::Test {
protected:
  DispatcherTest() {
    t.thread = [this](Container&, const QString& id, const AppEvent& e) { calls << "thread " + id + " " + e.type; };
    // The id returned here is what the dispatcher goes on with: for {"id":"c1"} the table expects
    // "upsert" and then a thread call for c1.
    t.upsertConversation = [this](Container&, const Json& data) -> std::optional<QString> {
      calls << "upsert";
      return data.contains("id") ? std::optional(QString::fromStdString(data["id"].get<std::string>())) : std::nullopt;
    };
    t.removeConversation = [this](Container&, const QString& id) { calls << "remove " + id; };
    t.browserFrame = [this](Container&, const QString& id, const Json& f) {
      calls << "frame " + id + " " + QString::number(f.value("n", 0));
    };
    t.taskStep = [this](Container&, const QString& id, const Json&) { calls << "taskStep " + id; };
    t.workspaceUpdated = [this](Container&, const QString& id, const Json&) { calls << "workspace " + id; };
    t.accountsUpdated = [this](Container&, const QList<Json>& items) {
      calls << "accounts " + QString::number(items.size());
    };
    // Throws to play a call that cannot be read. The dispatcher has to catch it, since the tests
    // expect dispatch to return normally.
    t.callUpdated = [this](Container&, const Json& data) {
      if (!data.contains("id")) throw std::runtime_error("no id");
      calls << "call";
    };
    t.refreshConversations = [this](Container&) { calls << "refresh list"; };
    t.openConversationId = [](Container&) { return std::optional(QStringLiteral("open")); };
    t.refreshThread = [this](Container&, const QString& id) { calls << "refresh thread " + id; };
    t.loadWorkspace = [this](Container&, const QString& id) { calls << "load workspace " + id; };
    t.refreshApps = [this](Container&) { calls << "refresh apps"; };
    t.refreshAccounts = [this](Container&) { calls << "refresh accounts"; };
    t.refreshForYou = [this](Container&) { calls << "refresh foryou"; };
    t.refreshCalls = [this](Container&) { calls << "refresh calls"; };
  }
  // Made on first use and then reused, so throttles left by earlier dispatches in a test are still
  // there on the next call.
  AppEventDispatcher& dispatcher() {
    if (!d) d = std::make_unique<AppEventDispatcher>(container, t);
    return *d;
  }

  // Members are destroyed in reverse order: the dispatcher goes first, while the list and the
  // container it works with still exist, and the clock goes last.
  FakeClock clock;
  Container container;
  AppEventTargets t;
  QStringList calls;
  std::unique_ptr<AppEventDispatcher> d;
};

// For c1, frame 1 passes at 0 ms, frame 2 is held at 50 ms, and frame 3 replaces it at 100 ms and
// comes out at 500 ms. Throttles are kept per conversation, so the frame of c2 passes at once
// although c1 is waiting.
TEST_F(DispatcherTest, FramesOfOneConversationAreThrottledToTheNewest) {
  auto& dis = dispatcher();
  dis.dispatch(ev("browser.frame", QStringLiteral("c1"), {{"n", 1}}));
  clock.advance(50ms);
  dis.dispatch(ev("browser.frame", QStringLiteral("c1"), {{"n", 2}}));
  dis.dispatch(ev("browser.frame", QStringLiteral("c2"), {{"n", 9}}));
  clock.advance(50ms);
  dis.dispatch(ev("browser.frame", QStringLiteral("c1"), {{"n", 3}}));
  EXPECT_EQ(calls, QStringList({"frame c1 1", "frame c2 9"}));
  // 100 + 399 = 499 ms after the first frame, one short of the interval, so the list must not have
  // grown yet.
  clock.advance(399ms);
  EXPECT_EQ(calls.size(), 2);
  clock.advance(1ms);
  EXPECT_EQ(calls, QStringList({"frame c1 1", "frame c2 9", "frame c1 3"}));
  // Once quiet, the throttles are released; the next frame goes through at once.
  clock.advance(1s);
  EXPECT_EQ(dis.frameThrottles(), 0);
  dis.dispatch(ev("browser.frame", QStringLiteral("c1"), {{"n", 4}}));
  EXPECT_EQ(calls.last(), "frame c1 4");
}

// Frame 2 is still held when the deletion arrives. It has to go together with its throttle, or it
// would reach the target after the conversation was removed; two seconds are well past the 500 ms
// at which it was due.
TEST_F(DispatcherTest, DeletingAConversationDropsItsHeldBackFrame) {
  auto& dis = dispatcher();
  dis.dispatch(ev("browser.frame", QStringLiteral("c1"), {{"n", 1}}));
  dis.dispatch(ev("browser.frame", QStringLiteral("c1"), {{"n", 2}}));
  dis.dispatch(ev("conversation.deleted", QStringLiteral("c1")));
  EXPECT_EQ(dis.frameThrottles(), 0);
  clock.advance(2s);
  EXPECT_EQ(calls, QStringList({"frame c1 1", "remove c1", "thread c1 conversation.deleted"}));
}

// One row of the routing table: the event, the exact target calls in order, and the conversation
// expected to beat, with nullopt for no beat at all.
struct RouteCase {
  const char* name;
  AppEvent event;
  QStringList calls;
  std::optional<QString> pulse;
};

class DispatcherRoutes : public DispatcherTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(DispatcherRoutes, RoutesByType) {
  QStringList beats;
  // Both conversations are listened to, so a beat that goes to the wrong one shows up as well as
  // one that is missing.
  for (const char* id : {"c1", "c2"})
    container.read(eventPulseProvider)->listen(QString::fromLatin1(id), [&beats, id] {
      beats << QString::fromLatin1(id);
    });
  dispatcher().dispatch(GetParam().event);
  EXPECT_EQ(calls, GetParam().calls);
  EXPECT_EQ(beats, GetParam().pulse ? QStringList{*GetParam().pulse} : QStringList{});
}

// The rows pin down where the conversation id comes from. A message may carry it itself or in
// data.conversationId; a browser frame reaches its target only by its own id, yet still beats for
// the one in data. A workspace update takes it from data.task and does not beat. In the accounts
// row the 3 is no object and is skipped, which leaves 2 items. An unknown type calls no target but
// beats.
INSTANTIATE_TEST_SUITE_P(
    Table, DispatcherRoutes,
    ::testing::Values(
        RouteCase{"delta_by_data_id",
                  ev("message.delta", std::nullopt, {{"conversationId", "c2"}}),
                  {"thread c2 message.delta"},
                  QStringLiteral("c2")},
        RouteCase{"created_by_own_id",
                  ev("message.created", QStringLiteral("c1")),
                  {"thread c1 message.created"},
                  QStringLiteral("c1")},
        RouteCase{"delta_without_id", ev("message.delta", std::nullopt), {}, std::nullopt},
        RouteCase{"conversation_updated",
                  ev("conversation.updated", std::nullopt, {{"id", "c1"}}),
                  {"upsert", "thread c1 conversation.updated"},
                  QStringLiteral("c1")},
        RouteCase{"frame_needs_own_id",
                  ev("browser.frame", std::nullopt, {{"conversationId", "c1"}}),
                  {},
                  QStringLiteral("c1")},
        RouteCase{"task_step", ev("task.step", QStringLiteral("c1")), {"taskStep c1"}, QStringLiteral("c1")},
        RouteCase{"workspace_by_task",
                  ev("workspace.updated", std::nullopt, {{"task", {{"conversationId", "c2"}}}}),
                  {"workspace c2"},
                  std::nullopt},
        RouteCase{"accounts",
                  ev("accounts.updated", std::nullopt, {{"items", {Json::object(), 3, Json::object()}}}),
                  {"accounts 2"},
                  std::nullopt},
        RouteCase{"call_unreadable", ev("call.updated", std::nullopt), {}, std::nullopt},
        RouteCase{"call", ev("call.updated", std::nullopt, {{"id", "k"}}), {"call"}, std::nullopt},
        RouteCase{"unknown_only_beats", ev("something.new", QStringLiteral("c1")), {}, QStringLiteral("c1")},
        RouteCase{"empty_id_is_none", ev("message.delta", QString()), {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The end of the line, "no id", is the text of the exception thrown by the callUpdated target.
TEST_F(DispatcherTest, AnUnreadableCallWritesOneLine) {
  DebugLogCapture log;
  dispatcher().dispatch(ev("call.updated", std::nullopt, {{"x", 1}}));
  EXPECT_THAT(log.lines(), ::testing::ElementsAre(QStringLiteral("call.updated not read: no id")));
}

// The two bodies are the same on purpose: a count of 2 shows that equal content is not merged into
// one notification.
TEST_F(DispatcherTest, EveryNotifyIsANewNotice) {
  int heard = 0;
  auto sub = container.listen(noticeProvider, [&](const std::optional<AppNotice>&) { ++heard; });
  dispatcher().dispatch(ev("notify", std::nullopt, {{"body", "hi"}}));
  dispatcher().dispatch(ev("notify", std::nullopt, {{"body", "hi"}}));
  clock.flush();
  EXPECT_EQ(heard, 2);
  // QString() compares equal to any empty string, so a null title and an empty one both pass.
  EXPECT_EQ(container.read(noticeProvider)->title, QString());
  EXPECT_EQ(container.read(noticeProvider)->body, QStringLiteral("hi"));
}

// With both flags false nothing is fetched. Either flag brings the list, the open conversation's
// thread and workspace, For You and the calls; the second one adds apps and accounts, placed
// before For You.
TEST_F(DispatcherTest, ResyncFetchesWhatTheFlagsAskFor) {
  dispatcher().resync(false, false);
  EXPECT_TRUE(calls.isEmpty());
  dispatcher().resync(true, false);
  EXPECT_EQ(calls, QStringList({"refresh list", "refresh thread open", "load workspace open", "refresh foryou",
                                "refresh calls"}));
  calls.clear();
  dispatcher().resync(false, true);
  EXPECT_EQ(calls, QStringList({"refresh list", "refresh thread open", "load workspace open", "refresh apps",
                                "refresh accounts", "refresh foryou", "refresh calls"}));
}

// The first beat calls a, which removes itself, and must still reach b; the second beat finds b
// alone. That gives a, b, b.
TEST(EventPulse, CallbacksMayUnsubscribeWhileCalled) {
  EventPulse pulse;
  QStringList heard;
  // Declared before it is assigned, so that the callback can capture it by reference and call it
  // from within its own run.
  std::function<void()> offA;
  offA = pulse.listen(QStringLiteral("c"), [&] {
    heard << "a";
    offA();
  });
  auto offB = pulse.listen(QStringLiteral("c"), [&] { heard << "b"; });
  pulse.beat(QStringLiteral("c"));
  pulse.beat(QStringLiteral("c"));
  EXPECT_EQ(heard, QStringList({"a", "b", "b"}));
  offB();
  // The conversation's entry goes with its last listener, so ids do not pile up; beating an id
  // nobody listens to, as below, must simply do nothing.
  EXPECT_EQ(pulse.conversationCount(), 0);
  pulse.beat(QStringLiteral("x"));
}

// 1 passes at once, 3 replaces the waiting 2 and comes out at 500 ms. That delivery starts a new
// interval, so 4 waits until 1000 ms instead of passing at once.
TEST(LatestThrottleTest, FirstAtOnceThenTheNewestPerInterval) {
  FakeClock clock;
  QList<int> out;
  LatestThrottle<int> throttle(500ms, [&](const int& v) { out << v; });
  throttle.add(1);
  throttle.add(2);
  throttle.add(3);
  EXPECT_EQ(out, QList<int>({1}));
  clock.advance(500ms);
  EXPECT_EQ(out, QList<int>({1, 3}));
  throttle.add(4);
  clock.advance(499ms);
  EXPECT_EQ(out, QList<int>({1, 3}));
  clock.advance(1ms);
  EXPECT_EQ(out, QList<int>({1, 3, 4}));
  // 5 arrives just after 4 was delivered, so it is being held when cancel drops it.
  throttle.add(5);
  throttle.cancel();
  clock.advance(1s);
  EXPECT_EQ(out, QList<int>({1, 3, 4}));
}

}  // namespace
}  // namespace vemba
