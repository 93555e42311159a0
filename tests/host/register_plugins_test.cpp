#include "plugins/register_plugins.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "bundle_info.h"
#include "core/platform/app_links.h"
#include "core/platform/clipboard.h"
#include "core/platform/connectivity.h"
#include "core/platform/package_info.h"
#include "core/platform/platform_registry.h"
#include "core/platform/preference_store.h"
#include "core/platform/url_launcher.h"
#include "core/platform/window_activation.h"
#include "plugins/app_links_plugin.h"
#include "plugins/qt_audio_player_plugin.h"

namespace vemba {
namespace {

struct Registered : ::testing::Test {
  QTemporaryDir dir;
  QWidget window;
  PlatformRegistry registry;
  HostServices services = registerPlugins(
      registry, window, BundleInfo::fromJson(R"({"CFBundleShortVersionString":"2.5.0","CFBundleVersion":"77"})"),
      QUrl(QStringLiteral("vemba://thread/c1")), dir.filePath(QStringLiteral("preferences.ini")));
};

}  // namespace

TEST_F(Registered, TheServicesAreRegisteredInTheirFixedOrder) {
  const QStringList expected{
      "AudioSessionPlugin",          // audio session configuration
      "NetworkConnectivityPlugin",   // network connectivity
      "WebViewWindowPlugin",         // separate web-view windows
      "FileSelectorPlugin",          // file selection panels
      "FirebaseAuthPlugin",          // Firebase Authentication
      "FirebaseCorePlugin",          // Firebase core set-up
      "FirebaseMessagingPlugin",     // Firebase Cloud Messaging
      "FirebaseRemoteConfigPlugin",  // Firebase Remote Config
      "ContactsPlugin",              // device contacts
      "LocalNotificationsPlugin",    // local notifications
      "WebAuthSessionPlugin",        // web authentication sessions
      "GeocodingPlugin",             // geocoding
      "GeolocationPlugin",           // geolocation
      "GoogleSignInPlugin",          // Google sign-in
      "AudioPlayerPlugin",           // audio playback
      "PackageInfoPlugin",           // application package information
      "PostHogPlugin",               // PostHog analytics
      "AudioRecorderPlugin",         // audio recording
      "ShareSheetPlugin",            // the share sheet
      "PreferencesPlugin",           // key-value preferences
      "AppleSignInPlugin",           // Sign in with Apple
      "SqlitePlugin",                // SQLite databases
      "UrlLauncherPlugin",           // opening URLs
      "WebViewPlugin",               // embedded web views
      "WindowActivationPlugin",      // bringing the window to the front
      // Provided by the window rather than a service of their own.
      "ClipboardPlugin",
      "AppLinksPlugin",
      "AppLifecyclePlugin",
      "CameraPlugin",  // the camera of "Take a photo"
  };
  EXPECT_EQ(registry.names(), expected);
  for (const auto& name : expected) EXPECT_NE(registry.plugin(name), nullptr) << name.toStdString();
}

TEST_F(Registered, WorkingServicesAreFoundByTheirInterface) {
  ASSERT_NE(registry.find<PreferenceStorePlatform>(), nullptr);
  EXPECT_NE(registry.find<Connectivity>(), nullptr);
  EXPECT_NE(registry.find<UrlLauncher>(), nullptr);
  EXPECT_NE(registry.find<Clipboard>(), nullptr);
  EXPECT_TRUE(registry.find<WindowActivation>()->isAvailable());
  const auto info = registry.find<PackageInfo>();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->version(), QStringLiteral("2.5.0"));
  EXPECT_EQ(info->buildNumber(), QStringLiteral("77"));
  EXPECT_EQ(registry.find<AppLinks>()->initialLink(), QUrl(QStringLiteral("vemba://thread/c1")));
  EXPECT_EQ(registry.find<AppLinks>(), services.appLinks);
  // The player of recordings, whose media module loads only with the first player.
  const auto players = std::dynamic_pointer_cast<QtAudioPlayerPlugin>(registry.find<AudioPlayers>());
  ASSERT_NE(players, nullptr);
  EXPECT_FALSE(players->loaded());
}

TEST_F(Registered, ServicesNotBuiltYetSayTheyAreUnavailable) {
  for (const char* name : {"AudioSessionPlugin", "FirebaseAuthPlugin", "GeolocationPlugin", "ShareSheetPlugin",
                           "SqlitePlugin", "WebViewPlugin"})
    EXPECT_FALSE(registry.plugin(QString::fromLatin1(name))->isAvailable()) << name;
  EXPECT_TRUE(registry.plugin(QStringLiteral("PreferencesPlugin"))->isAvailable());
}

}  // namespace vemba

#include "plugins/window_lifecycle_plugin.h"

namespace vemba {
namespace {

TEST(WindowLifecycle, FocusLossIsOnlyInactive) {
  using S = AppLifecycleState;
  struct Case {
    bool visible, minimized, active;
    std::optional<S> previous;
    S expected;
  };
  const Case cases[] = {
      {true, false, true, std::nullopt, S::resumed},  {true, false, false, S::resumed, S::inactive},
      {true, false, true, S::inactive, S::resumed},   {true, true, false, S::inactive, S::paused},
      {false, false, false, S::resumed, S::paused},   {true, false, false, S::paused, S::resumed},
      {true, false, false, std::nullopt, S::resumed}, {true, false, false, S::inactive, S::inactive},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lifecycleFor(c.visible, c.minimized, c.active, c.previous), c.expected)
        << c.visible << c.minimized << c.active;
}

}  // namespace
}  // namespace vemba
