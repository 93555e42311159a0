/*
 * Fills the platform registry with the host's services, each under a fixed name, and returns the
 * one service that the host goes on feeding itself. Names without a working service here get an
 * inert plugin, so that a lookup still finds an entry. Several plugins are tied to the main
 * window, and the audio and camera ones are only given the path of the media module, which they
 * load when first needed.
 */
#include "register_plugins.h"

#include <QWidget>

#include "core/ui/after_first_frame.h"
#include "bundle_info.h"
#include "core/platform/inert_plugin.h"
#include "core/platform/platform_registry.h"
#include "plugins/app_links_plugin.h"
#include "plugins/clipboard_plugin.h"
#include "plugins/ini_preference_store.h"
#include "plugins/network_connectivity_plugin.h"
#include "plugins/package_info_plugin.h"
#include "plugins/qt_audio_player_plugin.h"
#include "plugins/qt_audio_recorder_plugin.h"
#include "plugins/qt_camera_plugin.h"
#include "plugins/url_launcher_plugin.h"
#include "plugins/window_activation_plugin.h"
#include "plugins/window_lifecycle_plugin.h"

namespace vemba {

HostServices registerPlugins(PlatformRegistry& registry, QWidget& window, const BundleInfo& info,
                             std::optional<QUrl> initialLink, const QString& preferencesPath) {
  // Makes a new object at each call, so no two names share an inert plugin.
  auto inert = [] { return std::make_shared<InertPlugin>(); };
  // Services still inert here are replaced by their own implementations as the app comes to need them.
  registry.registerPlugin(QStringLiteral("AudioSessionPlugin"), inert());
  // The network status backend loads after the first frame; a check before that waits for it.
  auto connectivity = std::make_shared<NetworkConnectivityPlugin>(false);
  // The callback holds only a weak pointer, so waiting for the first frame does not keep the
  // plugin alive; if it has gone by then, nothing is started.
  afterFirstFrame(window, [weak = std::weak_ptr<NetworkConnectivityPlugin>(connectivity)] {
    if (auto plugin = weak.lock()) plugin->start();
  });
  // Registered at once although not yet started, so code that looks it up before the first frame
  // finds it.
  registry.registerPlugin(QStringLiteral("NetworkConnectivityPlugin"), connectivity);
  registry.registerPlugin(QStringLiteral("WebViewWindowPlugin"), inert());
  registry.registerPlugin(QStringLiteral("FileSelectorPlugin"), inert());
  registry.registerPlugin(QStringLiteral("FirebaseAuthPlugin"), inert());
  registry.registerPlugin(QStringLiteral("FirebaseCorePlugin"), inert());
  registry.registerPlugin(QStringLiteral("FirebaseMessagingPlugin"), inert());
  registry.registerPlugin(QStringLiteral("FirebaseRemoteConfigPlugin"), inert());
  registry.registerPlugin(QStringLiteral("ContactsPlugin"), inert());
  registry.registerPlugin(QStringLiteral("LocalNotificationsPlugin"), inert());
  registry.registerPlugin(QStringLiteral("WebAuthSessionPlugin"), inert());
  registry.registerPlugin(QStringLiteral("GeocodingPlugin"), inert());
  registry.registerPlugin(QStringLiteral("GeolocationPlugin"), inert());
  registry.registerPlugin(QStringLiteral("GoogleSignInPlugin"), inert());
  // The player of call recordings, in the media module; loaded at the first play.
  registry.registerPlugin(QStringLiteral("AudioPlayerPlugin"),
                          std::make_shared<QtAudioPlayerPlugin>(QtAudioRecorderPlugin::moduleFile()));
  // The version and build number are read from `info` here, once, and handed over as values.
  registry.registerPlugin(QStringLiteral("PackageInfoPlugin"),
                          std::make_shared<PackageInfoPlugin>(info.version(), info.buildNumber()));
  registry.registerPlugin(QStringLiteral("PostHogPlugin"), inert());
  // Uses its default module path, moduleFile(), which is also what the player above and the camera
  // below are given, so all three rely on the same media module.
  registry.registerPlugin(QStringLiteral("AudioRecorderPlugin"), std::make_shared<QtAudioRecorderPlugin>());
  registry.registerPlugin(QStringLiteral("ShareSheetPlugin"), inert());
  registry.registerPlugin(QStringLiteral("PreferencesPlugin"), std::make_shared<PreferencesPlugin>(preferencesPath));
  registry.registerPlugin(QStringLiteral("AppleSignInPlugin"), inert());
  registry.registerPlugin(QStringLiteral("SqlitePlugin"), inert());
  // Built with its defaults: the session's own association folders, and QDesktopServices to open
  // links.
  registry.registerPlugin(QStringLiteral("UrlLauncherPlugin"), std::make_shared<UrlLauncherPlugin>());
  registry.registerPlugin(QStringLiteral("WebViewPlugin"), inert());
  // The plugin keeps a QPointer to the window, so it may outlive it and then reports itself
  // unavailable.
  registry.registerPlugin(QStringLiteral("WindowActivationPlugin"), std::make_shared<WindowActivationPlugin>(&window));

  // The same object is registered below and returned to the host, so what the host feeds through
  // `services` reaches whoever looks the plugin up by name. The launch link is moved in, so
  // `initialLink` must not be used after this.
  HostServices services{std::make_shared<AppLinksPlugin>(std::move(initialLink))};
  registry.registerPlugin(QStringLiteral("ClipboardPlugin"), std::make_shared<ClipboardPlugin>());
  registry.registerPlugin(QStringLiteral("AppLinksPlugin"), services.appLinks);
  // Watches the window from here on, and has no state until the window's first show, hide, state
  // or activation event. A window shown after this call therefore gives the plugin its first
  // state.
  registry.registerPlugin(QStringLiteral("AppLifecyclePlugin"), std::make_shared<WindowLifecyclePlugin>(&window));
  // The camera of "Take a photo", in the media module beside the microphone.
  registry.registerPlugin(QStringLiteral("CameraPlugin"),
                          std::make_shared<QtCameraPlugin>(QtAudioRecorderPlugin::moduleFile()));
  return services;
}

}  // namespace vemba
