#include "app/bootstrap.h"

#include "app/wiring/live_wiring.h"
#include "core/network/events_providers.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>

#include "app/analytics_settings.h"
#include "app/app_config.h"
#include "app/default_firebase_options.h"
#include "app/external_links.h"
#include "app/misconfigured_app.h"
#include "app/vemba_app.h"
#include "core/analytics/analytics_provider.h"
#include "core/analytics/no_analytics.h"
#include "core/analytics/posthog_analytics.h"
#include "core/async/fire_and_log.h"
#include "core/container/state_error.h"
#include "core/design/theme_mode_controller.h"
#include "core/network/api_providers.h"
#include "core/platform/package_info.h"
#include "core/platform/platform_registry.h"
#include "core/platform/private_files.h"
#include "core/platform/preference_store.h"
#include "core/platform/shared_preferences_provider.h"
#include "core/platform/url_launcher.h"
#include "core/platform/url_opener_provider.h"
#include "core/navigation/link_locations.h"
#include "features/location/data/device_location.h"
#include "app/routing/deep_links.h"
#include "core/remote_config/default_remote_config.h"
#include "core/remote_config/firebase_remote_switches.h"
#include "core/remote_config/remote_config_provider.h"
#include "core/ui/after_first_frame.h"
#include "core/utils/debug_log.h"
#include "features/apps/presentation/foryou_connect.h"
#include "features/auth/domain/auth_providers.h"
#include "features/foryou/data/pill_art_cache.h"
#include "features/auth/data/app_auth_service.h"
#include "features/auth/data/firebase_auth_gateway.h"
#include "features/auth/data/google_sign_in_flow.h"
#include "features/auth/data/session_store.h"
#include "features/mail/presentation/mail_view_on_provider.h"
#include "features/push/push_controller.h"

namespace vemba {
namespace {

Q_LOGGING_CATEGORY(vembaConfig, "vemba config")

// Owns the app's container for as long as the window lives; created after the root view, so that
// the view (and its watchers) go first.
class ContainerHolder : public QObject {
public:
  ContainerHolder(std::unique_ptr<Container> container, QObject* parent)
      : QObject(parent), container_(std::move(container)) {
    Container::setFallback(container_.get());
  }
  ~ContainerHolder() override {
    if (Container::fallback() == container_.get()) Container::setFallback(nullptr);
  }

private:
  std::unique_ptr<Container> container_;
};

QCoro::Task<std::shared_ptr<PreferenceStore>> openPreferences(PlatformRegistry& registry) {
  auto platform = registry.find<PreferenceStorePlatform>();
  if (!platform) {
    debugLog(QStringLiteral("[bootstrap] preference store did not open: no preference store is registered"));
    co_return std::shared_ptr<PreferenceStore>();
  }
  try {
    co_return co_await platform->open();
  } catch (...) {
    // Running without persistence beats not starting at all.
    debugLog(QStringLiteral("[bootstrap] preference store did not open: ") + errorText(std::current_exception()));
    co_return std::shared_ptr<PreferenceStore>();
  }
}

// Reads the keyring (the hinted session's token, or a session kept by an install from before the hint),
// then checks the session with the identity service.
QCoro::Task<> restoreThenConfirm(std::shared_ptr<FirebaseAuthGateway> gateway) {
  try {
    co_await gateway->restore();
  } catch (...) {
    debugLog(QStringLiteral("[bootstrap] the kept session could not be restored: ") +
             errorText(std::current_exception()));
  }
  co_await gateway->confirmRestored();
}

// The identity gateway of this build, signed in as the session the preferences' hint names; none when the
// build carries no Firebase API key (the app then runs signed out). The keyring is read, and the session
// checked with the identity service, once `restoreWhen` calls back: the first screen (home when a session is
// kept, else login) waits for neither the keyring nor the network.
QCoro::Task<std::shared_ptr<AuthGateway>> startIdentity(PlatformRegistry& registry, BuildSettings settings,
                                                        ServiceAddresses addresses,
                                                        std::shared_ptr<PreferenceStore> preferences,
                                                        std::function<void(std::function<void()>)> restoreWhen) {
  const FirebaseOptions options = DefaultFirebaseOptions::forFlavor(Flavor::resolve(settings), settings);
  if (options.apiKey.isEmpty()) {
    debugLog(QStringLiteral("[bootstrap] Firebase did not start: this build has no Firebase API key"));
    co_return std::shared_ptr<AuthGateway>();
  }
  std::shared_ptr<HttpClient> http = HttpClient::create();
  FirebaseAuthConfig config{.apiKey = options.apiKey};
  if (!addresses.identityToolkitBase.isEmpty()) config.identityToolkitBase = addresses.identityToolkitBase;
  if (!addresses.secureTokenBase.isEmpty()) config.secureTokenBase = addresses.secureTokenBase;
  auto gateway =
      std::make_shared<FirebaseAuthGateway>(config, http, std::make_shared<KeyringSessionStore>(), preferences);
  if (!options.desktopClientId.isEmpty()) {
    std::shared_ptr<UrlLauncher> launcher = registry.find<UrlLauncher>();
    auto open = [launcher](QUrl url) -> QCoro::Task<bool> {
      if (!launcher) co_return false;
      co_return co_await launcher->open(url, LaunchMode::externalApplication);
    };
    GoogleOAuthConfig google{.clientId = options.desktopClientId, .clientSecret = options.desktopClientSecret};
    if (!addresses.googleAuthorizationEndpoint.isEmpty())
      google.authorizationEndpoint = addresses.googleAuthorizationEndpoint;
    if (!addresses.googleTokenEndpoint.isEmpty()) google.tokenEndpoint = addresses.googleTokenEndpoint;
    gateway->setGoogleFlow(std::make_shared<GoogleSignInFlow>(
        std::make_shared<LoopbackGoogleSteps>(google, http, open, std::weak_ptr<FirebaseAuthGateway>(gateway))));
  }
  gateway->restoreFromHint();
  std::weak_ptr<FirebaseAuthGateway> weak = gateway;
  restoreWhen([weak] {
    if (auto g = weak.lock())
      fireAndLog(restoreThenConfirm(g), QStringLiteral("[bootstrap] the kept session could not be checked"));
  });
  co_return std::shared_ptr<AuthGateway>(gateway);
}

// The "local" environment's peers, all on this machine: the Firebase Auth emulator on its usual port and
// the stand-in of Google's authorization pages beside the back-end (scripts/run starts them). No remote
// switches (the emulator has none) and no analytics.
void useLocalServices(BuildSettings& settings, ServiceAddresses& addresses) {
  FirebaseOptions local;
  local.apiKey = QStringLiteral("local-demo-key");
  local.projectId = QStringLiteral("demo-vemba");
  local.desktopClientId = QStringLiteral("vemba-local-desktop");
  settings.prodFirebase = local;
  settings.stageFirebase = local;
  settings.analyticsProdKey.clear();
  settings.analyticsStageKey.clear();
  const QString emulator = QStringLiteral("http://127.0.0.1:9099/");
  const QString backend = AppConfig::resolveBaseUrl(QStringLiteral("local"), settings);
  auto fill = [](QString& address, const QString& value) {
    if (address.isEmpty()) address = value;
  };
  fill(addresses.identityToolkitBase, emulator + QStringLiteral("identitytoolkit.googleapis.com"));
  fill(addresses.secureTokenBase, emulator + QStringLiteral("securetoken.googleapis.com"));
  fill(addresses.googleAuthorizationEndpoint, backend + QStringLiteral("/oauth/auth"));
  fill(addresses.googleTokenEndpoint, backend + QStringLiteral("/oauth/token"));
}

// The user's data folder: the analytics queue and the kept remote switches live there.
QString dataFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

// The class of a caught error, readable ("NetworkException").
QString errorType(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) return QStringLiteral("Error");
    int status = 0;
    char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    QString out = QString::fromLatin1(status == 0 && readable ? readable : type->name());
    std::free(readable);
    if (out.startsWith(QStringLiteral("vemba::"))) out.remove(0, 7);
    return out;
  }
}

// Failures of background work reach analytics as errors; analytics' own stay in the log only.
void reportUncaughtErrors(const std::shared_ptr<Analytics>& analytics) {
  auto posthog = std::dynamic_pointer_cast<PostHogAnalytics>(analytics);
  if (!posthog) return;
  std::weak_ptr<PostHogAnalytics> weak = posthog;
  setUncaughtErrorReporter([weak](const QString& what, const std::exception_ptr& error) {
    auto a = weak.lock();
    if (!a || what.startsWith(QStringLiteral("[analytics]"))) return;
    QCoro::Task<> reporting =
        a->captureException(errorType(error), what + QStringLiteral(": ") + errorText(error), false);
    Q_UNUSED(reporting);
  });
}

// Whatever is still queued goes out, briefly, as the app quits; the rest waits for the next run.
void flushAnalyticsOnQuit(const std::shared_ptr<Analytics>& analytics) {
  auto posthog = std::dynamic_pointer_cast<PostHogAnalytics>(analytics);
  if (!posthog || !QCoreApplication::instance()) return;
  std::weak_ptr<PostHogAnalytics> weak = posthog;
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [weak] {
    if (auto a = weak.lock()) a->flushBeforeQuit();
  });
}

}  // namespace

std::vector<Override> startupOverrides(const StartupServices& services) {
  std::vector<Override> overrides = {
      authServiceProvider.overrideWithValue(services.authService),
      authTokenProvider.overrideWithValue(services.authService),
      sharedPreferencesProvider.overrideWithValue(services.preferences),
      analyticsProvider.overrideWithValue(services.analytics),
      remoteConfigProvider.overrideWithValue(services.remoteConfig),
      // Mail links open the in-app mail screen for accounts that read mail in the app.
      mailScreenOnProvider.overrideWith([](Ref& ref) { return ref.watch(mailViewOnProvider); }),
      apiBaseUrlProvider.overrideWithValue(services.apiBaseUrl),
      urlOpenerProvider.overrideWithValue(UrlOpener(&openExternalUrl)),
      gmailOpenerProvider.overrideWithValue(UrlOpener([](QWidget* context, QString address) {
        return openInGmail(context, QUrl(address));
      })),
      linkLocationProvider.overrideWithValue(LinkLocation(&deepLinkLocation)),
      pillArtFolderProvider.overrideWithValue(defaultPillArtFolder()),
      accountPushOverride(),
      appsForYouConnectOverride(),
      appsForYouConnectedOverride(),
  };
  for (Override& o : liveWiringOverrides()) overrides.push_back(std::move(o));
  if (services.positionSource)
    overrides.push_back(deviceLocationProvider.overrideWith([source = *services.positionSource](Ref&) {
      return std::shared_ptr<DeviceLocation>(std::make_shared<PlatformDeviceLocation>(source));
    }));
  return overrides;
}

QCoro::Task<> bootstrap(QMainWindow& windowRef, PlatformRegistry& registry, BuildSettings settings,
                        ServiceAddresses addresses) {
  QPointer<QMainWindow> window(&windowRef);
  // Per-user data (preferences, caches, kept switches) is the user's only, also in folders made by
  // earlier versions: the folders at once (nobody else reaches inside them), what is in them on a worker
  // after the first screen (a cache may hold thousands of entries).
  PrivateFiles::restrictNewFiles();
  const QStringList appFolders = PrivateFiles::appFolders();
  PrivateFiles::restrictFolders(appFolders);
  afterFirstFrame(*window, [appFolders] {
    QThreadPool::globalInstance()->start([appFolders] { PrivateFiles::restrictExisting(appFolders); });
  });

  if (const std::optional<QString> error = AppConfig::configError(settings)) {
    qCCritical(vembaConfig).noquote() << "StateError:" << *error;
    auto* misconfigured = new MisconfiguredApp(*error);
    window->setCentralWidget(misconfigured);
    // The error view is this window's one screen (the window shows with its first screen).
    misconfigured->setProperty(kPageNameProperty, QStringLiteral("misconfigured"));
    co_return;
  }
  const bool local = AppConfig::envFor(Flavor::resolve(settings), settings) == QStringLiteral("local");
  if (local) useLocalServices(settings, addresses);

  // The services' network work (and the TLS set-up under it) waits for the first screen's frame.
  // Tasks are awaited as locals: a temporary inside a co_await expression is not safe with this compiler.
  const auto packageInfo = registry.find<PackageInfo>();
  PostHogSettings analyticsSettings{.config = resolveAnalyticsConfig(settings), .dataDir = dataFolder()};
  analyticsSettings.captureApplicationLifecycle = true;
  analyticsSettings.firstSendWhen = [window](std::function<void()> release) {
    if (window) afterFirstFrame(*window, std::move(release));
  };
  if (packageInfo) {
    analyticsSettings.appVersion = packageInfo->version();
    analyticsSettings.appBuild = packageInfo->buildNumber();
  }
  QCoro::Task<std::shared_ptr<Analytics>> startingAnalytics = PostHogAnalytics::start(analyticsSettings);
  std::shared_ptr<Analytics> analytics = co_await std::move(startingAnalytics);
  if (!window) co_return;
  flushAnalyticsOnQuit(analytics);
  reportUncaughtErrors(analytics);
  if (auto posthog = std::dynamic_pointer_cast<PostHogAnalytics>(analytics))
    posthog->followLifecycle(registry.find<AppLifecycle>());

  // Firebase is reachable only with the flavour's API key; without it the switches stay at their
  // built-in defaults, as when the identity service does not start.
  std::shared_ptr<RemoteConfig> remoteConfig;
  const FirebaseOptions firebase = DefaultFirebaseOptions::currentPlatform(settings);
  if (firebase.apiKey.isEmpty() || local) {
    remoteConfig = std::make_shared<DefaultRemoteConfig>();
  } else {
    QCoro::Task<std::shared_ptr<RemoteConfig>> startingSwitches = FirebaseRemoteSwitches::start(RemoteSwitchesSettings{
        .apiKey = firebase.apiKey,
        .projectId = firebase.projectId,
        .appId = firebase.appId,
        .appVersion = packageInfo ? packageInfo->version() : QString(),
        .dataDir = dataFolder(),
        .fetchWhen =
            [window](std::function<void()> fetch) {
              if (window) afterFirstFrame(*window, std::move(fetch));
            },
    });
    remoteConfig = co_await std::move(startingSwitches);
    if (!window) co_return;
  }

  std::shared_ptr<PreferenceStore> preferences = co_await openPreferences(registry);
  if (!window) co_return;

  QCoro::Task<std::shared_ptr<AuthGateway>> startingIdentity =
      startIdentity(registry, settings, addresses, preferences, [window](std::function<void()> restore) {
        if (window) afterFirstFrame(*window, std::move(restore));
      });
  std::shared_ptr<AuthGateway> gateway = co_await std::move(startingIdentity);
  if (!window) co_return;
  std::shared_ptr<AuthService> authService = std::make_shared<AppAuthService>(gateway);

  const QString apiBaseUrl = addresses.apiBaseUrl.isEmpty() ? AppConfig::apiBaseUrl(settings) : addresses.apiBaseUrl;
  debugLog(QStringLiteral("[bootstrap] API ") + apiBaseUrl);

  auto container = std::make_unique<Container>(startupOverrides({
      .authService = authService,
      .preferences = preferences,
      .analytics = analytics,
      .remoteConfig = remoteConfig,
      .apiBaseUrl = apiBaseUrl,
      .positionSource = addresses.positionSource,
  }));
  container->attachTo(window);
  window->setCentralWidget(new VembaApp(window));
  new ContainerHolder(std::move(container), window);
}

}  // namespace vemba
