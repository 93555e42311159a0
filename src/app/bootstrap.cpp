#include "app/bootstrap.h"

#include "core/network/events_providers.h"
#include "features/auth/presentation/session_uid.h"

#include <QLoggingCategory>
#include <QMainWindow>
#include <QPointer>

#include "app/app_config.h"
#include "app/external_links.h"
#include "app/misconfigured_app.h"
#include "app/vemba_app.h"
#include "core/analytics/analytics_provider.h"
#include "core/analytics/no_analytics.h"
#include "core/async/fire_and_log.h"
#include "core/container/state_error.h"
#include "core/design/theme_mode_controller.h"
#include "core/platform/shared_preferences_provider.h"
#include "core/network/api_providers.h"
#include "core/platform/platform_registry.h"
#include "core/platform/preference_store.h"
#include "core/remote_config/default_remote_config.h"
#include "core/remote_config/remote_config_provider.h"
#include "core/utils/debug_log.h"
#include "features/auth/data/signed_out_auth_service.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/mail/presentation/mail_view_on_provider.h"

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

}  // namespace

std::vector<Override> startupOverrides(const StartupServices& services) {
  return {
      authServiceProvider.overrideWithValue(services.authService),
      authTokenProvider.overrideWithValue(services.authService),
      sharedPreferencesProvider.overrideWithValue(services.preferences),
      analyticsProvider.overrideWithValue(services.analytics),
      remoteConfigProvider.overrideWithValue(services.remoteConfig),
      mailScreenOnProvider.overrideWith([](Ref& ref) { return ref.watch(mailViewOnProvider); }),
      eventsSessionProvider.overrideWith([](Ref& ref) { return ref.watch(sessionUidProvider); }),
  };
}

QCoro::Task<> bootstrap(QMainWindow& windowRef, PlatformRegistry& registry, BuildSettings settings) {
  QPointer<QMainWindow> window(&windowRef);

  if (const std::optional<QString> error = AppConfig::configError(settings)) {
    qCCritical(vembaConfig).noquote() << "StateError:" << *error;
    window->setCentralWidget(new MisconfiguredApp(*error));
    co_return;
  }

  // The identity service is not part of this desktop build yet: the app runs signed out, and with
  // no identity service the remote switches keep their built-in defaults.
  debugLog(QStringLiteral("[bootstrap] Firebase did not start: the identity service is not available"));

  std::shared_ptr<Analytics> analytics = std::make_shared<NoAnalytics>();
  std::shared_ptr<RemoteConfig> remoteConfig = std::make_shared<DefaultRemoteConfig>();

  std::shared_ptr<PreferenceStore> preferences = co_await openPreferences(registry);
  if (!window) co_return;

  std::shared_ptr<AuthService> authService = std::make_shared<SignedOutAuthService>();

  debugLog(QStringLiteral("[bootstrap] API ") + AppConfig::apiBaseUrl(settings));

  auto container = std::make_unique<Container>(startupOverrides({
      .authService = authService,
      .preferences = preferences,
      .analytics = analytics,
      .remoteConfig = remoteConfig,
  }));
  container->attachTo(window);
  window->setCentralWidget(new VembaApp(window));
  new ContainerHolder(std::move(container), window);
}

}  // namespace vemba
