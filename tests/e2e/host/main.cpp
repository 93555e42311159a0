// The end-to-end test's own entry program: the shipped host's start-up, with the service addresses
// (and the device location's NMEA source) taken from the test's environment and the in-process test driver. The shipped `vemba` program
// has no such channel. Built with the "local" settings unit (VEMBA_LOCAL_PROGRAM) it takes nothing from
// the environment: the local program's own addresses and the system's browser, with the driver only.
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>

#include "app/app_fonts.h"
#include "app/bootstrap.h"
#include "bundle_info.h"
#include "core/async/fire_and_log.h"
#include "core/platform/platform_registry.h"
#include "core/platform/url_launcher.h"
#include "main_window.h"
#include "plugins/qt_audio_recorder_plugin.h"
#include "plugins/register_plugins.h"
#include "test_driver.h"

namespace vemba {
namespace {

// The test plays the browser: the address the app would open is handed to it.
#ifndef VEMBA_LOCAL_PROGRAM
class TestUrlLauncher : public UrlLauncher {
public:
  QCoro::Task<bool> open(QUrl url, LaunchMode) override {
    TestDriver::say(QStringLiteral("event open ") + url.toString(QUrl::FullyEncoded));
    co_return true;
  }
  // Like most desktops, no application here takes calls or texts.
  QCoro::Task<bool> canOpen(QUrl url) override {
    co_return url.scheme() != QStringLiteral("tel") && url.scheme() != QStringLiteral("sms");
  }
};

QString env(const char* name) { return qEnvironmentVariable(name); }

// A receiver's NMEA sentences instead of the desktop's location service, when the test gives a feed.
std::optional<PositionSourceChoice> nmeaSource() {
  const QString feed = env("VEMBA_E2E_NMEA_SOURCE");
  if (feed.isEmpty()) return std::nullopt;
  return PositionSourceChoice{QStringLiteral("nmea"), {{QStringLiteral("nmea.source"), feed}}};
}
#endif

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) {
  using namespace vemba;
  QElapsedTimer started;
  started.start();
  // Recordings play through the media backend the shipped program picks.
  QtAudioRecorderPlugin::useFfmpegBackend();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vemba"));
  const BundleInfo info = BundleInfo::load();
  QApplication::setApplicationVersion(info.version());

  MainWindow window;
  window.setUp(window.screen() ? window.screen() : QGuiApplication::primaryScreen(), info);
  PlatformRegistry& registry = PlatformRegistry::global();
  registerPlugins(registry, window, info, std::nullopt);
#ifdef VEMBA_LOCAL_PROGRAM
  const BuildSettings& settings = BuildSettings::compiled();
  const ServiceAddresses addresses;
#else
  registry.registerPlugin(QStringLiteral("TestUrlLauncher"), std::make_shared<TestUrlLauncher>());

  BuildSettings settings = BuildSettings::compiled();
  for (FirebaseOptions* o : {&settings.prodFirebase, &settings.stageFirebase}) {
    o->apiKey = env("VEMBA_E2E_FIREBASE_API_KEY");
    o->desktopClientId = env("VEMBA_E2E_GOOGLE_CLIENT_ID");
  }
  settings.analyticsProdKey.clear();
  settings.analyticsStageKey.clear();
  ServiceAddresses addresses{
      .apiBaseUrl = env("VEMBA_E2E_API_BASE"),
      .identityToolkitBase = env("VEMBA_E2E_IDENTITY_TOOLKIT_BASE"),
      .secureTokenBase = env("VEMBA_E2E_SECURE_TOKEN_BASE"),
      .googleAuthorizationEndpoint = env("VEMBA_E2E_GOOGLE_AUTH_URL"),
      .googleTokenEndpoint = env("VEMBA_E2E_GOOGLE_TOKEN_URL"),
      .positionSource = nmeaSource(),
  };
#endif

  TestDriver driver(window, started);
  installAppFonts();
  fireAndLog(bootstrap(window, registry, settings, addresses), QStringLiteral("[bootstrap] start-up failed"));
  window.show();
  TestDriver::say(QStringLiteral("ready"));
  return app.exec();
}
