/*
 * Checks how a browser frame is read, written and addressed, and how the newest frame of a
 * conversation is chosen. The record and width tests are plain calls, while the fixture runs a
 * provider container over a fake HTTP server with a real address. There a one-time fetch and a
 * dispatched live event both feed the same per-conversation value, which the tests read back
 * through browserFrameProvider. Those tests wait on the real event loop, and the burst test at the
 * end moves a fake clock instead.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QTimeZone>

#include "core/network/api_providers.h"
#include "core/network/app_event.h"
#include "core/network/app_event_dispatcher.h"
#include "core/network/live_routes.h"
#include "features/auth/domain/auth_providers.h"
#include "features/browser/data/browser_api.h"
#include "features/browser/domain/browser_frame.h"
#include "features/browser/presentation/frame_providers.h"
#include "support/fake_backend.h"
#include "features/browser/wait_until.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/scripted_tokens.h"
#include "support/signed_in_container.h"

namespace vemba {
namespace {

using test::waitUntil;

// Each case is parsed twice, straight from JSON and through EventData, so the two readers have to
// agree on lenient input. A field of the wrong kind becomes an absent value and does not fail the
// whole record.
TEST(BrowserFrameRecord, ReadsLeniently) {
  struct Case {
    const char* name;
    Json json;
    BrowserFrame want;
  };
  const QDateTime at = QDateTime(QDate(2025, 6, 11), QTime(8, 0), Qt::UTC);
  const std::vector<Case> cases{
      {"whole", Json{{"frameId", "f1"}, {"url", "https://a.in/x"}, {"at", "2025-06-11T08:00:00Z"}, {"taskId", "t1"}, {"step", 3}},
       BrowserFrame{"f1", "https://a.in/x", at, QStringLiteral("t1"), 3}},
      {"a numeric text is no step", Json{{"frameId", "f"}, {"step", "3"}}, BrowserFrame{"f", "", std::nullopt, std::nullopt, std::nullopt}},
      {"a real step is cut", Json{{"frameId", "f"}, {"step", 3.9}}, BrowserFrame{"f", "", std::nullopt, std::nullopt, 3}},
      {"no id and url", Json{{"at", "not a date"}}, BrowserFrame{}},
  };
  // A step of 3.9 has to come out as 3 and the text "3" as no step, while an unreadable date
  // leaves the time empty.
  for (const Case& c : cases) {
    EXPECT_EQ(BrowserFrame::fromJson(c.json), c.want) << c.name;
    EXPECT_EQ(BrowserFrame::fromEvent(EventData(c.json)), c.want) << c.name << " (event)";
  }
}

TEST(BrowserFrameRecord, WritesBackAndNamesItsImage) {
  const BrowserFrame bare{QStringLiteral("a/b c"), QStringLiteral("u"), std::nullopt, std::nullopt, std::nullopt};
  // An unset time is written as an explicit null, but an unset task id or step is left out of the
  // object altogether.
  EXPECT_EQ(bare.toJson(), (Json{{"frameId", "a/b c"}, {"url", "u"}, {"at", nullptr}}));
  // The slash inside the id has to be escaped as %2F, otherwise it would split the id into two
  // path segments.
  EXPECT_EQ(bare.imagePath(), QStringLiteral("/v1/browser/frames/a%2Fb%20c"));
  const BrowserFrame whole{"f", "u", QDateTime(QDate(2025, 6, 11), QTime(8, 0), Qt::UTC), "t", 2};
  EXPECT_EQ(BrowserFrame::fromJson(whole.toJson()), whole);
}

TEST(FrameWidths, ServedWidthsAndAddresses) {
  using namespace frame_widths;
  // The width on screen is multiplied by the pixel ratio and rounded up to a served width: 480 * 2
  // = 960, and the next one is 1200.
  EXPECT_EQ(servedWidthFor(480, 2), 1200);
  EXPECT_EQ(servedWidthFor(360, 1), 400);
  // One pixel above 400 already moves on to 800, so a picture is not stretched to fill its place.
  EXPECT_EQ(servedWidthFor(401, 1), 800);
  // Above the largest served width the result stays at 1200.
  EXPECT_EQ(servedWidthFor(2000, 1), 1200);
  EXPECT_EQ(servedWidthFor(0, 2), std::nullopt);
  EXPECT_EQ(drawnWidth(FrameWidth::zoom, std::nullopt, 1), 1200);
  EXPECT_EQ(drawnWidth(FrameWidth::original, 400.0, 1), std::nullopt);
  // Screen width depends on the layout, so without a known width there is none to ask for, whereas
  // zoom above gives 1200 without one.
  EXPECT_EQ(drawnWidth(FrameWidth::screen, std::nullopt, 1), std::nullopt);
  // 390 * 2 = 780, which rounds up to 800.
  EXPECT_EQ(drawnWidth(FrameWidth::screen, 390.0, 2), 800);
  EXPECT_EQ(withWidth(QStringLiteral("https://h/p?x=1"), 800), QStringLiteral("https://h/p?x=1&w=800"));
  EXPECT_EQ(withWidth(QStringLiteral("https://h/p"), 800), QStringLiteral("https://h/p?w=800"));
  EXPECT_EQ(withWidth(QStringLiteral("https://h/p"), std::nullopt), QStringLiteral("https://h/p"));
  // The base address ends in a slash and the path begins with one, yet the result has a single
  // slash between them.
  EXPECT_EQ(frameAddress(QStringLiteral("https://api.test/"), BrowserFrame{QStringLiteral("f 1")}, 400),
            QStringLiteral("https://api.test/v1/browser/frames/f%201?w=400"));
}

// The newest frame: the one-time fetch, the live route and a change of user, over the real transport.
class NewestFrameTest : public ::testing::Test {
protected:
  // The container is built here and not in a member initialiser because its overrides need the
  // tokens made one line earlier and the server's address. The user signs in after that, so the
  // container sees the sign-in as a change.
  void SetUp() override {
    tokens = std::make_shared<ScriptedTokens>();
    container = std::make_unique<Container>(std::vector<Override>{
        authTokenProvider.overrideWithValue(std::shared_ptr<AuthTokenProvider>(tokens)),
        authServiceProvider.overrideWithValue(std::shared_ptr<AuthService>(auth)),
        apiBaseUrlProvider.overrideWithValue(server.url().toString(QUrl::StripTrailingSlash))});
    auth->signInAs(QStringLiteral("u1"));
  }

  std::optional<BrowserFrame> newest(const QString& id) { return container->read(browserFrameProvider(id)); }

  FakeBackend server;
  std::shared_ptr<ScriptedTokens> tokens;
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  std::unique_ptr<Container> container;
};

TEST_F(NewestFrameTest, LatestAsksOnceAndReadsOnlyObjects) {
  // The reply depends on the conversation id in the query: an array for "list", an empty 204 for
  // "empty", and otherwise a frame named after the id.
  server.on("GET", "/v1/browser/latest", [](const BackendRequest& r) {
    const QString id = r.query.queryItemValue(QStringLiteral("conversationId"));
    if (id == u"list") return BackendReply::json(Json::array({Json{{"frameId", "x"}}}));
    if (id == u"empty") return BackendReply::status(204);
    return BackendReply::json(Json{{"frameId", "f-" + id.toStdString()}});
  });
  auto api = container->read(browserApiProvider);
  // Without an id the handler adds nothing after the dash, so the frame is called "f-".
  EXPECT_EQ(runTask(api->latest(QString()))->frameId, QStringLiteral("f-"));
  EXPECT_FALSE(server.requests().last().query.hasQueryItem(QStringLiteral("conversationId")))
      << "an empty id sends no query";
  EXPECT_EQ(runTask(api->latest(QStringLiteral("c1")))->frameId, QStringLiteral("f-c1"));
  EXPECT_FALSE(runTask(api->latest(QStringLiteral("list"))));
  EXPECT_FALSE(runTask(api->latest(QStringLiteral("empty"))));

  auto watch = container->listen(latestFrameProvider(QStringLiteral("list")), [](auto, auto) {});
  waitUntil([&] { return !container->read(latestFrameProvider(QStringLiteral("list"))).isLoading(); });
  EXPECT_FALSE(newest(QStringLiteral("list"))) << "a list stores nothing";
}

TEST_F(NewestFrameTest, ALiveFrameWinsOverTheFetchedOne) {
  server.on("GET", "/v1/browser/latest",
            BackendReply::json(Json{{"frameId", "fetched"}}).headDelay(std::chrono::milliseconds(150)));
  AppEventDispatcher dispatcher(*container, LiveRoutes::registered());
  auto watch = container->listen(latestFrameProvider(QStringLiteral("c1")), [](auto, auto) {});
  // The event may go out only once the request has reached the server. The 150 ms head delay then
  // leaves the fetch still open when the live frame arrives.
  waitUntil([&] { return server.requests().size() == 1; });
  dispatcher.dispatch(AppEvent::fromJson(
      Json{{"seq", 1}, {"type", "browser.frame"}, {"conversationId", "c1"}, {"data", Json{{"frameId", "live"}}}}));
  EXPECT_EQ(newest(QStringLiteral("c1"))->frameId, QStringLiteral("live"));
  // The late reply has to land before the next check, or the test would pass without the two
  // frames ever competing.
  waitUntil([&] { return !container->read(latestFrameProvider(QStringLiteral("c1"))).isLoading(); });
  EXPECT_EQ(newest(QStringLiteral("c1"))->frameId, QStringLiteral("live")) << "the fetched frame is dropped";

  // Events without a conversation go nowhere; a change of user starts every cell over.
  dispatcher.dispatch(AppEvent::fromJson(Json{{"seq", 2}, {"type", "browser.frame"}, {"data", Json{{"frameId", "x"}}}}));
  auth->signInAs(QStringLiteral("u2"));
  // The old frame c1 held for u1 has to vanish, and the wait allows for the reset not being
  // immediate.
  waitUntil([&] { return !newest(QStringLiteral("c1")); });
}

// The frames arrive at 0, 50, up to 450 ms. The first is stored, the ones between are overwritten
// while they wait, and f9 is what remains to be stored.
TEST(FrameRoute, TenFramesFiftyMsApartStoreTheFirstAndTheNewest) {
  FakeClock clock;
  test::SignedInServices services;
  Container container(services.overrides());
  AppEventDispatcher dispatcher(container, LiveRoutes::registered());
  QStringList stored;
  auto sub = container.listen(browserFrameProvider(QStringLiteral("c1")),
                              [&](auto, const std::optional<BrowserFrame>& next) {
                                if (next) stored.append(next->frameId);
                              });
  for (int i = 0; i < 10; ++i) {
    dispatcher.dispatch(AppEvent::fromJson(Json{{"seq", i + 1},
                                                {"type", "browser.frame"},
                                                {"conversationId", "c1"},
                                                {"data", Json{{"frameId", "f" + std::to_string(i)}}}}));
    clock.advance(std::chrono::milliseconds(50));
  }
  // Gives the last waiting frame time to be stored after the burst has ended.
  clock.advance(std::chrono::milliseconds(500));
  EXPECT_EQ(stored, (QStringList{"f0", "f9"}));
}

}  // namespace
}  // namespace vemba
