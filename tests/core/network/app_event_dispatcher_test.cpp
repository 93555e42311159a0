#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/async/latest_throttle.h"
#include "core/network/events_providers.h"
#include "core/network/notice_events.h"
#include "core/utils/debug_log.h"
#include "core/utils/json_helpers.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

AppEvent ev(const char* type, std::optional<QString> conversationId, Json data = Json::object()) {
  AppEvent e;
  e.seq = 1;
  e.type = QString::fromLatin1(type);
  e.conversationId = std::move(conversationId);
  e.data = std::move(data);
  return e;
}

// Stand-in routes, registered as the owning features register theirs: each records what reached it.
class DispatcherTest : public ::testing::Test {
protected:
  DispatcherTest() {
    const auto thread = [this](const std::optional<QString>& id, const AppEvent& e) {
      if (id && !id->isEmpty()) calls << "thread " + *id + " " + e.type;
    };
    for (const char* type : {"message.created", "message.updated", "message.delta"})
      routes.add(LiveRoute{.type = QString::fromLatin1(type), .apply = [thread](Container&, const AppEvent& e) {
                             thread(e.conversationId ? e.conversationId : e.data.stringOrNull("conversationId"), e);
                           }});
    routes.add(LiveRoute{.type = QStringLiteral("conversation.updated"),
                         .apply =
                             [this, thread](Container&, const AppEvent& e) {
                               calls << "upsert";
                               thread(e.data.stringOrNull("id"), e);
                             },
                         .pulseKey = "id"});
    routes.add(LiveRoute{.type = QStringLiteral("conversation.deleted"),
                         .apply =
                             [this, thread](Container&, const AppEvent& e) {
                               const QString id = e.conversationId ? *e.conversationId : e.data.string("id");
                               calls << "remove " + id;
                               thread(id, e);
                             },
                         .endsConversationKey = "id"});
    routes.add(LiveRoute{.type = QStringLiteral("browser.frame"),
                         .apply =
                             [this](Container&, const AppEvent& e) {
                               calls << "frame " + *e.conversationId + " " + QString::number(e.data.integer("n"));
                             },
                         .latestPerConversation = true});
    routes.add(LiveRoute{.type = QStringLiteral("task.step"), .apply = [this](Container&, const AppEvent& e) {
                           if (e.conversationId && !e.conversationId->isEmpty()) calls << "taskStep " + *e.conversationId;
                         }});
    routes.add(LiveRoute{.type = QStringLiteral("workspace.updated"), .apply = [this](Container&, const AppEvent& e) {
                           const auto id = e.conversationId ? e.conversationId
                                                            : e.data.object("task").stringOrNull("conversationId");
                           if (id && !id->isEmpty()) calls << "workspace " + *id;
                         }});
    routes.add(LiveRoute{.type = QStringLiteral("accounts.updated"), .apply = [this](Container&, const AppEvent& e) {
                           calls << "accounts " + QString::number(itemsOf(e.data.json()).size());
                         }});
    routes.add(LiveRoute{.type = QStringLiteral("call.updated"), .apply = [this](Container&, const AppEvent& e) {
                           if (e.data.string("id").isEmpty()) throw std::runtime_error("no id");
                           calls << "call";
                         }});
    addNoticeRoutes(routes);
    const auto step = [this](int rank, const char* text, ResyncStep::When when = ResyncStep::When::afterReconnect) {
      routes.add(ResyncStep{rank, when, [this, text](Container&) { calls << QString::fromLatin1(text); }});
    };
    // Added out of rank order: the rank decides.
    step(70, "refresh foryou");
    step(10, "refresh list");
    step(20, "refresh thread open");
    step(40, "load workspace open");
    step(50, "refresh apps", ResyncStep::When::onlyOnResync);
    step(60, "refresh accounts", ResyncStep::When::onlyOnResync);
    step(80, "refresh calls");
  }
  AppEventDispatcher& dispatcher() {
    if (!d) d = std::make_unique<AppEventDispatcher>(container, routes);
    return *d;
  }

  FakeClock clock;
  Container container;
  LiveRoutes routes;
  QStringList calls;
  std::unique_ptr<AppEventDispatcher> d;
};

TEST_F(DispatcherTest, FramesOfOneConversationAreThrottledToTheNewest) {
  auto& dis = dispatcher();
  dis.dispatch(ev("browser.frame", QStringLiteral("c1"), {{"n", 1}}));
  clock.advance(50ms);
  dis.dispatch(ev("browser.frame", QStringLiteral("c1"), {{"n", 2}}));
  dis.dispatch(ev("browser.frame", QStringLiteral("c2"), {{"n", 9}}));
  clock.advance(50ms);
  dis.dispatch(ev("browser.frame", QStringLiteral("c1"), {{"n", 3}}));
  EXPECT_EQ(calls, QStringList({"frame c1 1", "frame c2 9"}));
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

TEST_F(DispatcherTest, DeletingAConversationDropsItsHeldBackFrame) {
  auto& dis = dispatcher();
  dis.dispatch(ev("browser.frame", QStringLiteral("c1"), {{"n", 1}}));
  dis.dispatch(ev("browser.frame", QStringLiteral("c1"), {{"n", 2}}));
  dis.dispatch(ev("conversation.deleted", QStringLiteral("c1")));
  EXPECT_EQ(dis.frameThrottles(), 0);
  clock.advance(2s);
  EXPECT_EQ(calls, QStringList({"frame c1 1", "remove c1", "thread c1 conversation.deleted"}));
}

struct RouteCase {
  const char* name;
  AppEvent event;
  QStringList calls;
  std::optional<QString> pulse;
};

class DispatcherRoutes : public DispatcherTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(DispatcherRoutes, RoutesByType) {
  QStringList beats;
  for (const char* id : {"c1", "c2"})
    container.read(eventPulseProvider)->listen(QString::fromLatin1(id), [&beats, id] {
      beats << QString::fromLatin1(id);
    });
  dispatcher().dispatch(GetParam().event);
  EXPECT_EQ(calls, GetParam().calls);
  EXPECT_EQ(beats, GetParam().pulse ? QStringList{*GetParam().pulse} : QStringList{});
}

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

TEST_F(DispatcherTest, AnUnreadableCallWritesOneLine) {
  DebugLogCapture log;
  dispatcher().dispatch(ev("call.updated", std::nullopt, {{"x", 1}}));
  EXPECT_THAT(log.lines(), ::testing::ElementsAre(QStringLiteral("call.updated not read: no id")));
}

TEST_F(DispatcherTest, EveryNotifyIsANewNotice) {
  int heard = 0;
  auto sub = container.listen(noticeProvider, [&](const std::optional<AppNotice>&) { ++heard; });
  dispatcher().dispatch(ev("notify", std::nullopt, {{"body", "hi"}}));
  dispatcher().dispatch(ev("notify", std::nullopt, {{"body", "hi"}}));
  clock.flush();
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(container.read(noticeProvider)->title, QString());
  EXPECT_EQ(container.read(noticeProvider)->body, QStringLiteral("hi"));
}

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

TEST(EventPulse, CallbacksMayUnsubscribeWhileCalled) {
  EventPulse pulse;
  QStringList heard;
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
  EXPECT_EQ(pulse.conversationCount(), 0);
  pulse.beat(QStringLiteral("x"));
}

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
  throttle.add(5);
  throttle.cancel();
  clock.advance(1s);
  EXPECT_EQ(out, QList<int>({1, 3, 4}));
}

}  // namespace
}  // namespace vemba
