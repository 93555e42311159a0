/*
 * Drives the sharing of the device's position from the request to the backend's answer, with a
 * fake clock, device and backend. A share checks the access, takes a fix, keeps it, reports it,
 * and lets the area follow the reply. Tasks are started without waiting and move on when the clock
 * is flushed, so a test can hold a fix open and start other shares or change the user meanwhile.
 * The kept fix, the area and the mark that the opening share is done belong to the signed-in user.
 * The last two tests put the component into a real window, with a container of its own over the
 * same services.
 */
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include "core/network/connection_supervisor.h"
#include "core/ui/after_first_frame.h"
#include "core/utils/format_error.h"
#include "features/auth/domain/auth_providers.h"
#include "features/location/presentation/share_location_on_open.h"
#include "support/fake_lifecycle.h"
#include "support/places_fixture.h"

namespace vemba::location_test {
namespace {

using Reply = FakeHttpClient::Reply;
using namespace std::chrono_literals;

struct LocationSharingTest : test::PlacesFixture {};

TEST_F(LocationSharingTest, AFixIsFreshForThirtyMinutesInclusiveOnTheMonotonicClock) {
  const QDateTime at = lastFix()->record({12.97, 77.64, 10});
  EXPECT_EQ(at, clock.now());
  clock.advance(30min);
  EXPECT_EQ(lastFix()->fresh(), GeoPoint({12.97, 77.64, 10}));
  // The limit itself still counts, so the smallest step past it has to change the answer: 30
  // minutes is fresh, 30 minutes and one microsecond is not.
  clock.advanceMicroseconds(1us);
  EXPECT_FALSE(lastFix()->fresh());
  // Nothing but another user clears it: the state still holds the old fix.
  EXPECT_TRUE(container.read(lastFixProvider));
}

TEST_F(LocationSharingTest, EachFailureOfAShareIsOneOfFourTexts) {
  struct Case {
    const char* name;
    LocationAccess access;
    bool fixFails;
    std::optional<int> reportFails;
    std::optional<QString> text;
  };
  const Case cases[] = {
      {"services off", LocationAccess::off, false, std::nullopt, kLocationServicesOffText},
      {"refused", LocationAccess::denied, false, std::nullopt, kLocationOffForVembaText},
      {"no fix", LocationAccess::granted, true, std::nullopt, kNoFixText},
      {"not saved", LocationAccess::granted, false, 503, kLocationNotSavedText},
      {"shared", LocationAccess::granted, false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The rows share one container. Without this, the fix kept by "not saved" would still be there
    // for "shared" and satisfy its check even if that share kept nothing.
    container.invalidate(lastFixProvider);
    device().access_ = c.access;
    device().failure = c.fixFails ? std::make_exception_ptr(std::runtime_error("no position")) : nullptr;
    // Set in each row, also to nullopt, so that the 503 of "not saved" does not carry over into
    // "shared".
    backend.failLocation(c.reportFails);
    EXPECT_EQ(share(), c.text) << c.name;
    // The fix is kept as soon as it came, whatever the report did.
    EXPECT_EQ(lastFix()->fresh().has_value(), c.access == LocationAccess::granted && !c.fixFails) << c.name;
  }
  // The report is not repeated after a 503 (not idempotent): one each for "not saved" and "shared".
  EXPECT_EQ(backend.reports().size(), 2);
  // The body of a report is the JSON of the fix and nothing more, so no user or time goes along
  // with it.
  EXPECT_EQ(backend.reports().last(), device().point.toJson());
}

TEST_F(LocationSharingTest, TheAreaFollowsTheReportsAndSurvivesAFailedOne) {
  device().access_ = LocationAccess::granted;
  EXPECT_EQ(share(), std::nullopt);
  ASSERT_TRUE(area());
  EXPECT_EQ(area()->label, "Indiranagar");
  EXPECT_EQ(area()->point, device().point);

  // A failed report brings no news about the area, so the last known one stays. The replies
  // further down do arrive and replace it even when they are worse: a stale one is held but not
  // usable, and hasLocation false removes the area.
  backend.failLocation(500);
  EXPECT_EQ(share(), kLocationNotSavedText);
  EXPECT_EQ(area()->label, "Indiranagar");

  backend.failLocation(std::nullopt);
  backend.locationReply(Json{{"hasLocation", true}, {"label", "Domlur"}, {"stale", true}});
  EXPECT_EQ(share(), std::nullopt);
  ASSERT_TRUE(area());
  EXPECT_FALSE(area()->isUsable());

  backend.locationReply(Json{{"hasLocation", false}});
  EXPECT_EQ(share(), std::nullopt);
  EXPECT_FALSE(area());
}

TEST_F(LocationSharingTest, SharesThatOverlapAskForOneFixAndSendOneReport) {
  device().access_ = LocationAccess::granted;
  // While this is set the fix does not come back, which keeps the first share under way until the
  // other two have started.
  device().hold.emplace();
  auto opening = testing::start(live()->shareOnOpen());
  auto tapped = testing::start(live()->shareNow());
  auto sending = testing::start(live()->refreshIfAllowed());
  clock.flush();
  EXPECT_FALSE(tapped->done);
  device().hold->complete();
  clock.flush();
  EXPECT_TRUE(opening->done && tapped->done && sending->done);
  // There are two layers here: the outer value says that the task returned, the inner one is the
  // failure text, and its absence means that the position was shared.
  ASSERT_TRUE(tapped->value);
  EXPECT_EQ(*tapped->value, std::nullopt);
  EXPECT_EQ(device().fixes, 1);
  EXPECT_EQ(backend.reports().size(), 1);
  EXPECT_TRUE(openFixDone());
  // The next one is a share of its own.
  device().hold.reset();
  // A finished share must not be handed out again: joining lasts only as long as the share is
  // under way, so this one takes a second fix.
  share();
  EXPECT_EQ(device().fixes, 2);
}

TEST_F(LocationSharingTest, ARefreshSharesOnlyWhenTheAppMayLocateAlready) {
  for (LocationAccess access : {LocationAccess::undecided, LocationAccess::denied, LocationAccess::off}) {
    device().access_ = access;
    testing::start(live()->refreshIfAllowed());
    clock.flush();
  }
  // The undecided row is the one that could prompt. A refresh reads the access but leaves the
  // asking to the opening share or to the user's own request.
  EXPECT_EQ(device().prompts, 0);
  EXPECT_TRUE(backend.reports().isEmpty());
  device().access_ = LocationAccess::granted;
  testing::start(live()->refreshIfAllowed());
  clock.flush();
  EXPECT_EQ(backend.reports().size(), 1);
}

TEST_F(LocationSharingTest, TheOpeningShareAsksAnUndecidedUserOncePerUser) {
  device().access_ = LocationAccess::undecided;
  device().answer = LocationAccess::undecided;  // the prompt is closed unanswered
  testing::start(live()->shareOnOpen());
  clock.flush();
  EXPECT_EQ(device().prompts, 1);
  EXPECT_TRUE(openFixDone());
  // Closing the prompt left the access undecided, so it is the done mark, not the access, that
  // keeps these three from asking again.
  for (int resume = 0; resume < 3; ++resume) testing::start(live()->shareOnOpen());
  clock.flush();
  EXPECT_EQ(device().prompts, 1);
  // The user's own request asks again.
  EXPECT_EQ(share(), kLocationOffForVembaText);
  EXPECT_EQ(device().prompts, 2);

  // Another user is asked once more.
  services.auth->setSession(AuthSession{QStringLiteral("u2"), std::nullopt, std::nullopt, std::nullopt});
  // The change of session reaches the state that depends on the user during this flush, so the
  // done mark is read after it.
  clock.flush();
  EXPECT_FALSE(openFixDone());
  testing::start(live()->shareOnOpen());
  clock.flush();
  // One prompt each for the opening share of the first user, that user's own request and the
  // opening share of u2.
  EXPECT_EQ(device().prompts, 3);
}

TEST_F(LocationSharingTest, AUserWhoRefusedOrHasTheServiceOffIsNeverAsked) {
  for (LocationAccess access : {LocationAccess::denied, LocationAccess::off}) {
    // The first pass leaves the mark set. Without clearing it the second pass would end at once
    // and say nothing about its access.
    container.invalidate(openFixDoneProvider);
    device().access_ = access;
    testing::start(live()->shareOnOpen());
    clock.flush();
    EXPECT_TRUE(openFixDone()) << toString(access).toStdString();
  }
  EXPECT_EQ(device().prompts, 0);
  EXPECT_TRUE(backend.reports().isEmpty());
}

TEST_F(LocationSharingTest, AResumeDuringTheOpeningShareJoinsIt) {
  device().access_ = LocationAccess::undecided;
  device().hold.emplace();
  auto opening = testing::start(live()->shareOnOpen());
  clock.flush();
  auto resumed = testing::start(live()->shareOnOpen());
  clock.flush();
  // The second call comes while the first still waits for its fix, so it cannot find the opening
  // done. It has to wait for the same share, or it would add a prompt or a report of its own.
  EXPECT_FALSE(resumed->done);
  device().hold->complete();
  clock.flush();
  EXPECT_TRUE(opening->done && resumed->done);
  EXPECT_EQ(device().prompts, 1);
  EXPECT_EQ(backend.reports().size(), 1);
}

TEST_F(LocationSharingTest, SignedOutTheOpeningShareOnlyEnds) {
  services.auth->setSession(std::nullopt);
  clock.flush();
  testing::start(live()->shareOnOpen());
  clock.flush();
  EXPECT_TRUE(openFixDone());
  // Without a session the mark is set before the device is even asked what it allows.
  EXPECT_EQ(device().accessReads, 0);
}

TEST_F(LocationSharingTest, AShareOfTheUserBeforeLeavesTheNextUserAlone) {
  device().access_ = LocationAccess::granted;
  device().hold.emplace();
  auto old = testing::start(live()->shareNow());
  clock.flush();
  // The user changes while the first fix is still held, so that fix comes back under a session it
  // was not taken for.
  services.auth->setSession(AuthSession{QStringLiteral("u2"), std::nullopt, std::nullopt, std::nullopt});
  clock.flush();
  // The new user's request does not join the old one's share.
  auto mine = testing::start(live()->shareNow());
  // One hold keeps both fixes waiting, so completing it ends both shares. Each took a fix of its
  // own, but only the one begun under u2 goes on to report.
  device().hold->complete();
  clock.flush();
  EXPECT_TRUE(old->done && mine->done);
  EXPECT_EQ(device().fixes, 2);
  // The old user's fix is not reported under the new session, nor kept for the new user's messages.
  EXPECT_EQ(backend.reports().size(), 1);
  EXPECT_TRUE(area());
}

TEST_F(LocationSharingTest, SearchAndDetailsSpeakTheMapEndpoints) {
  auto api = container.read(locationApiProvider);
  // The coordinate has to survive the trip through text: 0.1 + 0.2 needs 17 significant digits,
  // and a shorter form such as 0.3 would name another number. The accuracy is not sent.
  EXPECT_EQ(LocationApi::searchQuery("dosa", GeoPoint{12.9716, 0.1 + 0.2, std::nullopt}, "s1"),
            (ApiQuery{{"q", "dosa"}, {"session", "s1"}, {"lat", "12.9716"}, {"lng", "0.30000000000000004"}}));
  EXPECT_EQ(LocationApi::searchQuery("dosa", std::nullopt, "s1"), (ApiQuery{{"q", "dosa"}, {"session", "s1"}}));

  struct Case {
    PlacesBackend::Search search;
    bool found;
  };
  for (const Case& c : {Case{PlacesBackend::Search::on, true}, Case{PlacesBackend::Search::off, false},
                        Case{PlacesBackend::Search::missing, false}}) {
    backend.setSearch(c.search);
    auto out = testing::start(api->search("dosa", std::nullopt, "s1"));
    clock.flush();
    ASSERT_TRUE(out->done && !out->error);
    // A search that is off or missing is an answer, not an error: the task returns normally and
    // only the inner value is absent.
    EXPECT_EQ(out->value->has_value(), c.found);
    // Not shortened here: the search box keeps five.
    if (c.found) {
      EXPECT_EQ((*out->value)->size(), 8);
    }
  }
  // The slash belongs to the id and must stay within one path segment, hence the %2F expected
  // below. An unencoded one would split the id and address another path. The textual latitude
  // makes the details unreadable, which gives no value rather than an error.
  backend.detailsFor("p/1", Json{{"placeId", "p/1"}, {"lat", "12.9"}, {"lng", 77.6}});
  auto textual = testing::start(api->details("p/1", "s1"));
  clock.flush();
  ASSERT_TRUE(textual->done && !textual->error);
  EXPECT_FALSE(*textual->value);
  EXPECT_EQ(services.http->lastRequest().url.path(QUrl::FullyEncoded), "/v1/maps/place/p%2F1");
  EXPECT_EQ(backend.lookups().last(), (Json{{"placeId", "p/1"}, {"session", "s1"}}));

  // A reply that is not an object is a format error, not an empty answer.
  services.http->on("POST", "/v1/location", Reply::json(Json::array()));
  auto shared = testing::start(api->report({1, 2, std::nullopt}));
  clock.flush();
  EXPECT_TRUE(shared->errorAs<FormatError>());
}

// The component around the signed-in pages: after the first frame, and on each return of the window.
TEST_F(LocationSharingTest, ThePagesShareAfterTheFirstFrameAndOnEveryReturnOfTheWindow) {
  auto lifecycle = std::make_shared<FakeLifecycle>();
  // This container has its own state but shares the backend and the device with the fixture, so
  // the counts are read there and the done mark from "pages".
  Container pages(services.overrides({appLifecycleProvider.overrideWithValue(std::shared_ptr<AppLifecycle>(lifecycle))}));
  device().access_ = LocationAccess::granted;
  QWidget window;
  auto* page = new QWidget(&window);
  page->setProperty(kPageNameProperty, QStringLiteral("/"));
  new ShareLocationOnOpen(pages, page);
  clock.flush();
  EXPECT_TRUE(backend.reports().isEmpty());
  window.resize(200, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Before the frame reaches the screen nothing is asked.
  EXPECT_EQ(device().accessReads, 0);
  window.repaint();
  // The repaint draws at once, and these turns let work queued by the frame run before the flush
  // moves the tasks on.
  for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
  clock.flush();
  EXPECT_EQ(backend.reports().size(), 1);
  EXPECT_TRUE(pages.read(openFixDoneProvider));

  // Focus moving away and back is not a return.
  lifecycle->move(AppLifecycleState::inactive);
  lifecycle->move(AppLifecycleState::resumed);
  clock.flush();
  EXPECT_EQ(backend.reports().size(), 1);
  for (AppLifecycleState away : {AppLifecycleState::hidden, AppLifecycleState::paused}) {
    // Both returns pass through hidden, and paused is reached only from there. Each of the two
    // adds one report to the first, which makes three.
    lifecycle->move(AppLifecycleState::hidden);
    if (away == AppLifecycleState::paused) lifecycle->move(away);
    lifecycle->move(AppLifecycleState::resumed);
    clock.flush();
  }
  EXPECT_EQ(backend.reports().size(), 3);
  // Not shown, nothing shares.
  window.hide();
  lifecycle->move(AppLifecycleState::hidden);
  lifecycle->move(AppLifecycleState::resumed);
  clock.flush();
  EXPECT_EQ(backend.reports().size(), 3);
}

// A start whose session is not known yet shows the pages and covers them before their first frame: the
// opening share comes when they show again, signed in.
TEST_F(LocationSharingTest, PagesHiddenBeforeTheirFirstFrameShareWhenTheyShowAgain) {
  Container pages(services.overrides());
  device().access_ = LocationAccess::granted;
  QWidget window;
  window.resize(200, 200);
  auto* shell = new QWidget(&window);
  shell->setProperty(kPageNameProperty, QStringLiteral("/"));
  auto* login = new QWidget(&window);
  login->setProperty(kPageNameProperty, QStringLiteral("/login"));
  login->hide();
  new ShareLocationOnOpen(pages, shell);
  // Draws one frame and lets what follows from it finish, so the counts after it are settled.
  auto frame = [&] {
    window.repaint();
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    clock.flush();
  };
  window.show();
  // The event loop does not run between showing the window and this line, so the shell is covered
  // before a frame of it is drawn.
  shell->hide();
  login->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // This frame shows the login page. It must not count as the first frame of the hidden shell, or
  // the share would start behind the login.
  frame();
  EXPECT_TRUE(backend.reports().isEmpty());

  login->hide();
  shell->show();
  frame();
  EXPECT_EQ(backend.reports().size(), 1);
}

}  // namespace
}  // namespace vemba::location_test
