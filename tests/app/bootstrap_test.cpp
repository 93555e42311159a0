/*
 * Runs bootstrap() on an empty QMainWindow, with a registry that serves one fake preference store,
 * then checks the window's central widget and the container found through the window. Fixture
 * tests share an order: change the settings or the platform, call run(), and only then read
 * container(), since start-up takes both as it finds them. run() pumps the fake clock and the real
 * event loop together until the start-up task ends. Some of the state touched is process-wide
 * (HTTP client factory, standard paths, message handler), so the tests that change it put it back
 * by hand. The closing test needs no window: it builds a container from startupOverrides() alone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <QLabel>
#include <QMainWindow>
#include <QStandardPaths>

#include "app/app_config.h"
#include "app/bootstrap.h"
#include "app/external_links.h"
#include "app/focus_drop_area.h"
#include "app/misconfigured_app.h"
#include "app/vemba_app.h"
#include "core/analytics/analytics_provider.h"
#include "core/analytics/no_analytics.h"
#include "core/analytics/posthog_analytics.h"
#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/design/theme_animator.h"
#include "core/design/theme_mode.h"
#include "core/design/theme_mode_controller.h"
#include "core/network/api_providers.h"
#include "core/platform/platform_registry.h"
#include "core/platform/url_opener_provider.h"
#include "core/remote_config/default_remote_config.h"
#include "core/remote_config/firebase_remote_switches.h"
#include "core/remote_config/remote_config_provider.h"
#include "core/remote_config/remote_flag_provider.h"
#include "core/utils/debug_log.h"
#include "core/widgets/vemba_toast.h"
#include "features/auth/domain/auth_providers.h"
#include "features/mail/presentation/mail_view_on_provider.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/in_memory_preference_store.h"
#include "support/task_outcome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace vemba {
namespace {

// A store platform that counts its opens and can fail them.
class CountingStorePlatform : public PreferenceStorePlatform {
public:
  // Raised before the failure check, so a failed open counts as well; 0 means that start-up never
  // asked for the store.
  int opens = 0;
  bool fail = false;
  // open() hands out whatever pointer is here at that moment, so a test that wants stored values
  // replaces it before run().
  std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();

  QCoro::Task<std::shared_ptr<PreferenceStore>> open() override {
    ++opens;
    // The co_return below makes this a coroutine, so the error is kept in the task and surfaces
    // where the caller awaits it, not at the call.
    if (fail) throw PreferenceStoreError(QStringLiteral("disk full"));
    co_return std::shared_ptr<PreferenceStore>(store);
  }
};

// The settings as built, less the deployment keys: what CI and a developer's build start with, whatever
// keys the build at hand was configured with.
BuildSettings withoutKeys() {
  BuildSettings settings = BuildSettings::compiled();
  // Both the prod and the stage keys go, so the outcome is the same whichever of the two the build
  // selects.
  settings.prodFirebase.apiKey.clear();
  settings.stageFirebase.apiKey.clear();
  settings.analyticsProdKey.clear();
  settings.analyticsStageKey.clear();
  return settings;
}

class BootstrapTest : public ::testing::Test {
protected:
  // The registry gets the same object the fixture holds, so a test can still set fail or swap the
  // store afterwards.
  void SetUp() override { registry.registerPlugin(QStringLiteral("PreferencesPlugin"), platform); }

  // Returns once start-up has finished without an error, or fails after five real seconds. An
  // ASSERT here leaves only run(), not the test that called it.
  void run(BuildSettings settings = withoutKeys()) {
    auto out = testing::start(bootstrap(window, registry, std::move(settings)));
    clock.flush();
    // With a Firebase key, start-up asks the keyring for the kept session: that answer is a real event.
    QDeadlineTimer deadline(5000);
    // Both pumps are needed in each turn: processEvents() delivers real events, and flush() gives
    // the work they release on the fake clock its turn.
    while (!out->done && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      clock.flush();
    }
    ASSERT_TRUE(out->done);
    ASSERT_FALSE(out->error);
  }

  // Call it only after a run() that attached a container to the window. A missing one is recorded
  // with EXPECT, as ASSERT needs a function that returns void.
  Container& container() {
    Container* c = Container::find(&window);
    EXPECT_TRUE(c);
    return *c;
  }

  // Members are destroyed in reverse order: the window and its views go first, while the registry,
  // the log capture and the clock still exist.
  FakeClock clock;
  DebugLogCapture log;
  PlatformRegistry registry;
  std::shared_ptr<CountingStorePlatform> platform = std::make_shared<CountingStorePlatform>();
  QMainWindow window;
};

TEST_F(BootstrapTest, StartsTheRootViewWithTheSixOverrides) {
  run();
  auto* app = qobject_cast<VembaApp*>(window.centralWidget());
  ASSERT_TRUE(app);
  EXPECT_EQ(app->windowTitle(), QStringLiteral("Vemba"));
  EXPECT_EQ(app->locale(), QLocale(QLocale::English, QLocale::UnitedStates));
  auto* area = app->findChild<FocusDropArea*>();
  ASSERT_TRUE(area);
  EXPECT_EQ(area->content(), app->page());
  EXPECT_EQ(ThemeAnimator::instance().theme(), themeFor(ThemeMode::system));
  // A page's toast shows in the root view's overlay.
  VembaToast::show(app->page(), QStringLiteral("Saved"));
  ASSERT_TRUE(VembaToast::current());
  EXPECT_TRUE(app->isAncestorOf(VembaToast::current()));
  VembaToast::hide();
  Container& c = container();
  const auto auth = c.read(authServiceProvider);
  ASSERT_TRUE(auth);
  // One object must serve both providers; the cast to the base type makes the two pointers
  // comparable.
  EXPECT_EQ(c.read(authTokenProvider), std::static_pointer_cast<AuthTokenProvider>(auth));
  EXPECT_EQ(auth->current(), std::nullopt);
  EXPECT_EQ(c.read(sharedPreferencesProvider), platform->store);
  EXPECT_TRUE(std::dynamic_pointer_cast<NoAnalytics>(c.read(analyticsProvider)));
  const auto remote = c.read(remoteConfigProvider);
  EXPECT_TRUE(std::dynamic_pointer_cast<DefaultRemoteConfig>(remote));
  EXPECT_TRUE(remote->flag(QStringLiteral("discover_button_enabled")));
  EXPECT_FALSE(remote->flag(QStringLiteral("unknown_switch")));
  EXPECT_FALSE(c.read(mailScreenOnProvider));
  EXPECT_EQ(c.read(apiClientProvider)->baseUrl(), AppConfig::apiBaseUrl());

  // The cause after the colon is left open here, while the next check wants its whole line.
  EXPECT_TRUE(log.contains(QStringLiteral("[bootstrap] Firebase did not start: ")));
  EXPECT_TRUE(log.lines().contains(QStringLiteral("[bootstrap] API ") + AppConfig::apiBaseUrl()));
  EXPECT_EQ(platform->opens, 1);
}

TEST_F(BootstrapTest, TheApiClientUsesTheBaseAddressOfTheSettingsGiven) {
  BuildSettings settings = withoutKeys();
  settings.prodApiHost = QStringLiteral("prod.elsewhere.test");
  settings.stageApiHost = QStringLiteral("stage.elsewhere.test");
  const QString expected = AppConfig::apiBaseUrl(settings);
  // Guards the test itself: if the changed hosts gave the compiled address, the checks below would
  // pass without proving anything.
  ASSERT_NE(expected, AppConfig::apiBaseUrl());
  run(settings);
  EXPECT_EQ(container().read(apiClientProvider)->baseUrl(), expected);
  EXPECT_EQ(container().read(apiBaseUrlProvider), expected);
}

TEST_F(BootstrapTest, TheRootViewShowsTheStoredThemeModeAndFollowsItsChanges) {
  platform->store = std::make_shared<InMemoryPreferenceStore>(
      QMap<QString, InMemoryPreferenceStore::Value>{{kThemeModeKey, QStringLiteral("dark")}});
  run();
  // The clock is not advanced after run(), so the stored mode must stand as soon as start-up is
  // done.
  EXPECT_EQ(ThemeAnimator::instance().theme(), themeFor(ThemeMode::dark));
  auto set = testing::start(container().read(themeModeProvider.notifier())->set(ThemeMode::light));
  clock.advance(std::chrono::milliseconds(300));
  EXPECT_TRUE(set->done);
  EXPECT_EQ(ThemeAnimator::instance().theme(), themeFor(ThemeMode::light));
  EXPECT_FALSE(ThemeAnimator::instance().isAnimating());
}

// A failed open is absorbed: the provider holds null, the error's text ends up in the log, and the
// API line is still written.
TEST_F(BootstrapTest, AStoreThatFailsToOpenStillStartsTheApp) {
  platform->fail = true;
  run();
  ASSERT_TRUE(qobject_cast<VembaApp*>(window.centralWidget()));
  EXPECT_EQ(container().read(sharedPreferencesProvider), nullptr);
  EXPECT_TRUE(log.lines().contains(QStringLiteral("[bootstrap] preference store did not open: disk full")));
  EXPECT_TRUE(log.contains(QStringLiteral("[bootstrap] API ")));
}

// The co_return is never reached but makes this a coroutine, so fireAndLog() receives a task that
// holds the exception.
QCoro::Task<> failingWork() {
  throw std::runtime_error("no connection");
  co_return;
}

TEST_F(BootstrapTest, WithAProjectKeyAndAFirebaseKeyTheRealServicesStart) {
  // Test mode keeps the data folder out of the user's own.
  QStandardPaths::setTestModeEnabled(true);
  // Must follow the switch to test mode: before it, this path would be the user's real data
  // folder.
  QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
  // No request leaves the machine: every fresh client is a scripted one.
  HttpClient::setFactory([] { return std::make_unique<FakeHttpClient>(); });
  BuildSettings keyed = BuildSettings::compiled();
  keyed.analyticsProdKey = keyed.analyticsStageKey = QStringLiteral("phc_public_project_token");
  keyed.analyticsHost = QStringLiteral("http://127.0.0.1:9");
  keyed.prodFirebase.apiKey = keyed.stageFirebase.apiKey = QStringLiteral("test-key");
  run(keyed);
  Container& c = container();
  auto posthog = std::dynamic_pointer_cast<PostHogAnalytics>(c.read(analyticsProvider));
  ASSERT_TRUE(posthog);
  // A failure of background work is reported as an error event.
  const int queued = posthog->queuedCount();
  fireAndLog(failingWork(), QStringLiteral("[push] presence failed"));
  EXPECT_EQ(posthog->queuedCount(), queued + 1);
  // Cleared so that failures in later tests don't reach this test's analytics object.
  setUncaughtErrorReporter({});
  EXPECT_TRUE(std::dynamic_pointer_cast<FirebaseRemoteSwitches>(c.read(remoteConfigProvider)));
  EXPECT_TRUE(c.read(discoverButtonOnProvider));
  // The fetch waits for the first frame: until the window paints, nothing is asked.
  clock.advance(std::chrono::seconds(11));
  EXPECT_FALSE(log.contains(QStringLiteral("[remote config] fetch")));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (int turn = 0; turn < 4; ++turn) QCoreApplication::processEvents();
  // The same eleven seconds that brought nothing before the paint now take the fetch to its
  // failure, and the switch stays on.
  clock.advance(std::chrono::seconds(11));
  EXPECT_TRUE(log.contains(QStringLiteral("[remote config] fetch failed: ")));
  EXPECT_TRUE(c.read(discoverButtonOnProvider));
  HttpClient::setFactory({});
  // Removed while test mode is still on; after the next line the same call would delete the user's
  // own folder.
  QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
  QStandardPaths::setTestModeEnabled(false);
}

// Global because a Qt message handler is a plain function pointer and can't capture; the test
// clears it before use.
QStringList reported;
void collectReport(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtCriticalMsg) reported << QString::fromUtf8(context.category) + QStringLiteral(": ") + message;
}

TEST_F(BootstrapTest, AMisconfiguredBuildShowsOnlyTheReason) {
  BuildSettings local = BuildSettings::compiled();
  local.vembaEnv = QStringLiteral("local");
  local.optimised = true;
  reported.clear();
  // Installed only around run(), so messages from the rest of the test are not collected.
  const QtMessageHandler previous = qInstallMessageHandler(collectReport);
  run(local);
  qInstallMessageHandler(previous);
  auto* view = qobject_cast<MisconfiguredApp*>(window.centralWidget());
  ASSERT_TRUE(view);
  // The expected text is asked of AppConfig: the checks fix that the view and the report carry
  // this reason, not how it is worded.
  const QString reason = *AppConfig::releaseConfigError(QStringLiteral("local"));
  EXPECT_EQ(view->error(), reason);
  EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("misconfigured-title"))->text(),
            QStringLiteral("Vemba isn\u2019t set up right"));
  EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("misconfigured-message"))->text(), reason);
  EXPECT_EQ(reported, QStringList{QStringLiteral("vemba config: StateError: ") + reason});
  // Nothing else started: no store, no identity, no container.
  EXPECT_EQ(platform->opens, 0);
  EXPECT_EQ(Container::find(&window), nullptr);
  EXPECT_FALSE(log.contains(QStringLiteral("[bootstrap]")));
}

// A switch the test flips, standing in for the account's mail-view flag.
inline const auto testMailFlag = StateProvider<bool>("testMailFlag", [](Ref&) { return false; });

// The in-app mail screen follows the account's mail-view flag; "Open in Gmail" has the system browser.
TEST(StartupOverridesTest, TheMailScreenFollowsTheAccountsMailView) {
  FakeClock clock;
  std::vector<Override> overrides = startupOverrides({});
  // Only the account's flag is replaced; mailScreenOnProvider keeps what startupOverrides() gives
  // it, and that link is what the test checks.
  overrides.push_back(mailViewOnProvider.overrideWith([](Ref& ref) { return ref.watch(testMailFlag); }));
  Container c(overrides);
  EXPECT_FALSE(c.read(mailScreenOnProvider));
  c.read(testMailFlag.notifier())->setState(true);
  clock.flush();
  EXPECT_TRUE(c.read(mailViewOnProvider));
  EXPECT_TRUE(c.read(mailScreenOnProvider));
  c.read(testMailFlag.notifier())->setState(false);
  clock.flush();
  EXPECT_FALSE(c.read(mailScreenOnProvider));
  EXPECT_TRUE(static_cast<bool>(c.read(gmailOpenerProvider)));
}

}  // namespace
}  // namespace vemba
