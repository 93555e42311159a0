/*
 * Builds the container that start-up builds and checks that the app's parts are joined up in it.
 * The fixture registers canned HTTP replies, then layers its own overrides over the start-up ones.
 * The first test reads provider after provider to see that each is filled; the second shows the
 * routed window and follows a card's action from the feed back to home's composer. Loading runs on
 * the fake clock, so each step advances it before looking at the outcome.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include "app/bootstrap.h"
#include "app/routing/route_inputs.h"
#include "core/analytics/no_analytics.h"
#include "core/navigation/link_locations.h"
#include "core/network/api_providers.h"
#include "core/network/events_providers.h"
#include "core/platform/clipboard.h"
#include "core/platform/url_opener_provider.h"
#include "core/remote_config/default_remote_config.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/auth/domain/account_push.h"
#include "features/composer/presentation/composer_prefill.h"
#include "features/composer/presentation/thread_composer.h"
#include "features/conversations/presentation/conversation_links.h"
#include "features/foryou/data/pill_art_cache.h"
#include "features/foryou/presentation/actions/foryou_connect_flow.h"
#include "features/foryou/presentation/foryou_mail.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "features/foryou/presentation/widgets/foryou_app_logos.h"
#include "features/home/presentation/home_suggestions.h"
#include "features/home/presentation/new_chat_view.h"
#include "features/location/data/device_location.h"
#include "features/mail/presentation/mail_view_on_provider.h"
#include "features/media/presentation/media_providers.h"
#include "features/push/messaging_gateway.h"
#include "features/push/push_controller.h"
#include "support/fake_clock.h"
#include "support/routed_window.h"
#include "support/signed_in_container.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

// The container start-up builds, its services replaced only at the edges: the identity service, the
// network, the preference store, the push service, the clipboard and the device location.
class AppWiringTest : public ::testing::Test {
protected:
  AppWiringTest() {
    // Gmail and Google Calendar are connected and Slack is not. The list of connected apps
    // expected below and the request for invites both depend on this.
    services.http->on("GET", "/v1/apps",
                      Reply::json(Json{{"items", Json::array({Json{{"slug", "gmail"}, {"name", "Gmail"}, {"connected", true}},
                                                              Json{{"slug", "googlecalendar"},
                                                                   {"name", "Google Calendar"},
                                                                   {"connected", true}},
                                                              Json{{"slug", "slack"}, {"name", "Slack"}, {"connected", false}}})}}));
    services.http->on("GET", "/v1/foryou/invites", Reply::json(Json{{"meetings", 2}}));
    // The ids become part of the button's object name: card k1 with action w is found as
    // "foryou-action-k1-w". The compose text is what must end up in the composer.
    services.http->on("GET", "/v1/foryou", Reply::json(Json{{"cards", Json::array({Json{
                                                                 {"id", "k1"},
                                                                 {"title", "Dinner on Friday"},
                                                                 {"body", "Your usual place has a table at eight."},
                                                                 {"actions", Json::array({Json{{"id", "w"},
                                                                                               {"label", "Write it"},
                                                                                               {"style", "primary"},
                                                                                               {"compose", "Book a table for two"}}})},
                                                             }})}}));
    services.http->on("GET", "/v1/announcement", Reply::json(Json{{"announcement", nullptr}}));
    services.http->on("GET", "/v1/conversations", Reply::json(Json{{"items", Json::array()}}));
  }
  // Runs before the members are destroyed, so the widgets go while the services and the clock
  // still exist. Only direct children are listed because deleting one also deletes its
  // descendants; a recursive list would hold pointers to widgets already gone.
  ~AppWiringTest() override {
    for (QWidget* child : window.window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
    // The page was among the children just deleted, so the pointer must not be kept.
    window.page = nullptr;
  }

  // Order matters: start-up's overrides come first, then the fixture's, then the test's extra
  // ones, and a later override of the same entry replaces an earlier one. The folder for pill art
  // is such a case, as start-up sets it too.
  std::vector<Override> overrides(std::vector<Override> extra = {}) {
    std::vector<Override> all = startupOverrides({
        .authService = services.auth,
        .preferences = services.store,
        .analytics = std::make_shared<NoAnalytics>(),
        .remoteConfig = std::make_shared<DefaultRemoteConfig>(),
        .apiBaseUrl = QStringLiteral("https://api.test"),
        .positionSource = std::nullopt,
    });
    all.push_back(httpClientProvider.overrideWithValue(services.http));
    all.push_back(messagingGatewayProvider.overrideWithValue(services.push));
    all.push_back(clipboardProvider.overrideWithValue(services.clipboard));
    all.push_back(deviceLocationProvider.overrideWithValue(std::shared_ptr<DeviceLocation>(services.location)));
    // Nothing kept on disk, and no onboarding in the way.
    all.push_back(pillArtFolderProvider.overrideWithValue(QString()));
    all.push_back(routeOnboardedProvider.overrideWith([](Ref&) { return true; }));
    for (Override& o : extra) all.push_back(std::move(o));
    return all;
  }

  // Declared first and so destroyed last, after the services and the window that may still use it.
  FakeClock clock;
  test::SignedInServices services;
  test::OverlayWindow window{QSize(430, 900)};
};

// Every entry a lower layer leaves to the app: filled by start-up, not by a test.
TEST_F(AppWiringTest, StartUpFillsEveryEntryLeftToTheApp) {
  Container c(overrides({mailViewOnProvider.overrideWith([](Ref&) { return true; })}));
  // Reading the provider starts the request for the apps. The clock then lets the reply in, and
  // the app name and the connected list below come from it.
  c.read(appsProvider);
  clock.advance(100ms);

  EXPECT_NE(c.read(accountPushProvider), nullptr);
  // The cast would give null for an empty entry as well; the next expectation calls through the
  // flow and so needs a real one.
  EXPECT_EQ(dynamic_cast<BrowserConnectFlow*>(c.read(forYouConnectFlowProvider).get()), nullptr);
  EXPECT_EQ(c.read(forYouConnectFlowProvider)->connectedAppName(QStringLiteral("gmail")), QStringLiteral("Gmail"));
  // Slack is in the reply but not connected, so it must be missing here.
  EXPECT_EQ(c.read(forYouConnectedAppsProvider), std::optional<QStringList>({"gmail", "googlecalendar"}));
  // Converting a callable to bool shows whether one was set without calling it, so the test opens
  // nothing.
  EXPECT_TRUE(static_cast<bool>(c.read(forYouMailOpenerProvider)));
  EXPECT_TRUE(static_cast<bool>(c.read(urlOpenerProvider)));
  EXPECT_TRUE(static_cast<bool>(c.read(gmailOpenerProvider)));
  EXPECT_EQ(c.read(linkLocationProvider)(QUrl(QStringLiteral("vemba://chats"))), QStringLiteral("/chats"));
  const PushRoutes routes = c.read(pushRoutesProvider);
  // PushRoutes is a set of separate callbacks, and one left empty fails the whole check.
  EXPECT_TRUE(routes.knownLocation && routes.thread && routes.currentLocation && routes.go);
  EXPECT_TRUE(static_cast<bool>(c.read(afterMessageSentProvider)));
  // The features each have their own entry for the user, and all of them must give the signed-in
  // u1.
  EXPECT_EQ(c.read(conversationsUidProvider), QStringLiteral("u1"));
  EXPECT_EQ(c.read(mediaUidProvider), QStringLiteral("u1"));
  EXPECT_TRUE(c.read(conversationsAdmittedProvider));
  EXPECT_EQ(c.read(eventsSessionProvider), QStringLiteral("u1"));
  // Registered from the connected apps' folder as the program loads.
  const ForYouAppLogos& logos = ForYouAppLogos::registered();
  // The logos are held in a global registry and not in the container, so no override in this test
  // can fill them.
  EXPECT_TRUE(logos.byToolkit && logos.byShortcut && logos.badge);

  // The default folder, before the test's own override replaces it.
  StartupServices none;
  // The other services keep their defaults, since only the folder is read from this second
  // container.
  none.apiBaseUrl = QStringLiteral("https://api.test");
  Container plain(startupOverrides(none));
  EXPECT_EQ(plain.read(pillArtFolderProvider), defaultPillArtFolder());
}

// From home's own screens: a For You "compose" action fills home's composer, and with Google Calendar
// connected the waiting invites are asked for and offered as a pill.
TEST_F(AppWiringTest, HomeTakesAComposeActionsTextAndOffersTheMeetingInvites) {
  Container c(overrides());
  std::shared_ptr<Router> router = test::showRouterIn(c, window);
  // Gives the first screen time to load. The apps reply has to arrive before the invites can be
  // asked for, because that request depends on the calendar being connected.
  clock.advance(200ms);
  ASSERT_EQ(router->location(), QStringLiteral("/"));
  auto* home = window.window.findChild<NewChatView*>();
  ASSERT_NE(home, nullptr);

  // Exactly one request: a rebuild of home must not ask again.
  EXPECT_EQ(services.http->requestsTo("GET", QStringLiteral("/v1/foryou/invites")).size(), 1);
  auto* suggestions = home->findChild<HomeSuggestions*>();
  ASSERT_NE(suggestions, nullptr);
  // The ids are gathered first so that a failure can print the whole list.
  QStringList ids;
  for (const HomeSuggestion& s : suggestions->suggestions()) ids.append(s.id);
  EXPECT_TRUE(ids.contains(QStringLiteral("show-meetings"))) << ids.join(',').toStdString();

  // The feed is a page of its own, and the card's button can be found only after it has loaded.
  router->go(QStringLiteral("/feed"));
  clock.advance(200ms);
  auto* write = window.window.findChild<QAbstractButton*>(QStringLiteral("foryou-action-k1-w"));
  ASSERT_NE(write, nullptr);
  write->click();
  clock.advance(200ms);
  EXPECT_EQ(router->location(), QStringLiteral("/"));
  // Looked up again because the page found before the visit to the feed may have been destroyed by
  // the navigation.
  home = window.window.findChild<NewChatView*>();
  ASSERT_NE(home, nullptr);
  ThreadComposer* composer = home->findChild<ThreadComposer*>();
  ASSERT_NE(composer, nullptr);
  EXPECT_EQ(composer->field()->toPlainText(), QStringLiteral("Book a table for two"));
  // The text is handed over once. If the entry stayed filled, a later visit to home could put the
  // same text into the composer again.
  EXPECT_EQ(c.read(composerPrefillProvider), std::nullopt);
}

}  // namespace
}  // namespace vemba
