/*
 * Drives the app list and the inbox switches through the real HTTP client against a local backend
 * that keeps its own state. Connecting asks the backend for a consent address, the test browser
 * loads that page, and the backend then queues a live frame. The test passes that frame to the
 * dispatcher itself, which brings the change into the app list. Waiting is done in real time by
 * running the event loop.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "core/network/app_event_dispatcher.h"
#include "core/network/http_client.h"
#include "core/platform/shared_preferences_provider.h"
#include "core/platform/url_launcher.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/apps/presentation/inbox_controls_notifier.h"
#include "support/apps_backend.h"
#include "support/fake_backend.h"
#include "support/in_memory_preference_store.h"
#include "support/scripted_tokens.h"
#include "support/task_outcome.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {
namespace {

// The system browser as far as a test goes: it loads the page it is handed.
class VisitingBrowser : public UrlLauncher {
public:
  QList<QUrl> visited;
  QCoro::Task<bool> open(QUrl url, LaunchMode) override {
    visited.append(url);
    HttpRequest request;
    request.url = url;
    // A local copy keeps the client alive in the coroutine frame while the request is pending,
    // even if the browser object goes away first.
    std::shared_ptr<HttpClient> http = http_;
    HttpResponse page = co_await http->send(request);
    co_return page.status == 200;
  }
  QCoro::Task<bool> canOpen(QUrl) override { co_return true; }

private:
  std::shared_ptr<HttpClient> http_ = HttpClient::create();
};

// Connecting and disconnecting over the real transport: the app's API client against a back-end on
// 127.0.0.1, the consent page loaded by a test browser, the live frame applied through the dispatcher.
class AppsBackendTest : public ::testing::Test {
protected:
  // The overrides use tokens, store, browser and the backend's address, so container has to stay
  // declared after them: members are built in declaration order, whatever the order written here.
  AppsBackendTest()
      : apps(backend),
        container({authTokenProvider.overrideWithValue(tokens),
                   apiBaseUrlProvider.overrideWithValue(backend.url().toString(QUrl::StripTrailingSlash)),
                   sharedPreferencesProvider.overrideWithValue(std::shared_ptr<PreferenceStore>(store)),
                   currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); }),
                   urlLauncherProvider.overrideWithValue(std::shared_ptr<UrlLauncher>(browser))}) {}

  template <class T>
  auto finish(QCoro::Task<T> task) {
    auto out = testing::start(std::move(task));
    EXPECT_TRUE(QTest::qWaitFor([&] { return out->done; }, 5000));
    return out;
  }
  // Three answers: nullopt while the list has no value or lacks the slug, otherwise the app's
  // flag. Tests wait on has_value() to tell "not loaded yet" from "not connected".
  std::optional<bool> connected(const QString& slug) {
    const auto list = container.read(appsProvider);
    if (!list.hasValue()) return std::nullopt;
    for (const ConnectedApp& app : *list.value())
      if (app.slug == slug) return app.connected;
    return std::nullopt;
  }

  FakeBackend backend;
  AppsBackend apps;
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<VisitingBrowser> browser = std::make_shared<VisitingBrowser>();
  Container container;
  // Declared after container so that the subscriptions are released before the container they
  // belong to is destroyed.
  std::vector<Subscription> keep;
};

TEST_F(AppsBackendTest, ConnectThroughTheConsentPageThenDisconnect) {
  apps.setApp(Json{{"slug", "gmail"}, {"name", "Gmail"}, {"connected", false}});
  apps.setApp(Json{{"slug", "slack"}, {"name", "Slack"}, {"connected", true}});
  // The subscription keeps the list provider in use for the whole test, so later reads see one
  // list as it changes.
  keep.push_back(container.listen(appsProvider, [](const auto&) {}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return connected("gmail").has_value(); }, 5000));
  EXPECT_EQ(connected("gmail"), false);

  auto result = finish(container.read(appsProvider.notifier())->connectInApp("gmail", AppEntry::appPage));
  ASSERT_TRUE(result->value) << "connect failed";
  // The result says that the page was handed to the browser, not that the app is connected. The
  // connection shows up in the list after the frame below.
  EXPECT_EQ(*result->value, ConnectResult::openedOutside);
  EXPECT_EQ(browser->visited, QList<QUrl>{apps.consentUrl("gmail")});
  EXPECT_TRUE(backend.requestsTo("POST", "/v1/apps/gmail/connect")[0].header("authorization").startsWith("Bearer "));

  // The back-end announces the connection on the live stream.
  ASSERT_EQ(apps.frames().size(), 1);
  AppEventDispatcher dispatcher(container);
  // Stands in for the live connection: the backend's last frame is parsed from its JSON text, as a
  // received one would be.
  dispatcher.dispatch(AppEvent::fromJson(Json::parse(apps.frames().last().toStdString())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return connected("gmail") == true; }, 5000));
  EXPECT_EQ(connected("slack"), true);

  auto gone = finish(container.read(appsProvider.notifier())->disconnect("gmail"));
  EXPECT_FALSE(gone->error);
  EXPECT_EQ(backend.requestsTo("DELETE", "/v1/apps/gmail").size(), 1);
  // Read without waiting, because the disconnect task must not end before the list has been loaded
  // again.
  EXPECT_EQ(connected("gmail"), false) << "the list loaded again after the removal";
}

TEST_F(AppsBackendTest, AnAppConnectedAlreadyOpensNoPageAndTheSwitchesRoundTrip) {
  apps.setApp(Json{{"slug", "slack"}, {"name", "Slack"}, {"connected", true}});
  keep.push_back(container.listen(appsProvider, [](const auto&) {}));
  keep.push_back(container.listen(inboxControlsProvider, [](const auto&) {}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return connected("slack").has_value(); }, 5000));
  auto result = finish(container.read(appsProvider.notifier())->connectInApp("slack", AppEntry::chat));
  // Slack is connected already, so the attempt ends without a consent address and the browser
  // stays unused.
  EXPECT_EQ(result->value, ConnectResult::alreadyConnected);
  EXPECT_TRUE(browser->visited.isEmpty());

  // The switches load apart from the app list, so their first value is awaited before one of them
  // is changed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return container.read(inboxControlsProvider).hasValue(); }, 5000));
  auto set = finish(container.read(inboxControlsProvider.notifier())->set(InboxClass::money, true));
  EXPECT_FALSE(set->error);
  // The change is checked on both sides: in what the backend stored and in the value the app now
  // holds.
  EXPECT_EQ(apps.inboxControls()["money"], true);
  EXPECT_TRUE(container.read(inboxControlsProvider).value()->value().money);
}

}  // namespace
}  // namespace vemba
