#include <QApplication>
#include <QIcon>

#include "app/app_fonts.h"
#include "app/vemba_main.h"
#include "bundle_info.h"
#include "core/design/icons.h"
#include "core/design/kept_pictures.h"
#include "core/platform/platform_registry.h"
#include "core/platform/window_activation.h"
#include "core/ui/after_first_frame.h"
#include "main_window.h"
#include "plugins/app_links_plugin.h"
#include "plugins/qt_audio_recorder_plugin.h"
#include "plugins/register_plugins.h"
#include "single_instance.h"

#ifdef VEMBA_FIRST_FRAME_PROBE
#include "first_frame_quit.h"
#endif

int main(int argc, char** argv) {
  using namespace vemba;
  preloadFontConfiguration();
  QtAudioRecorderPlugin::useFfmpegBackend();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vemba"));
  // Shadows and artwork drawn by an earlier run are read back rather than drawn for the first frame.
  KeptPictures::keepIn(KeptPictures::defaultFolder());
  QApplication::setQuitOnLastWindowClosed(true);
  const BundleInfo info = BundleInfo::load();
  QApplication::setApplicationVersion(info.version());

  const auto link = appLinkFrom(QApplication::arguments());
  SingleInstance instance(SingleInstance::defaultServerPath());
  if (!instance.becomePrimary()) {
    if (instance.handOff(link)) return 0;
    qWarning("vemba: another instance holds the lock but does not answer");
    return 1;
  }

  MainWindow window;
  window.setUp(window.screen() ? window.screen() : QGuiApplication::primaryScreen(), info);
  PlatformRegistry& registry = PlatformRegistry::global();
  const HostServices services = registerPlugins(registry, window, info, link);
  // A later launch brings the window forward, with or without a link.
  const auto activation = registry.find<WindowActivation>();
  QObject::connect(&instance, &SingleInstance::linkReceived, &window, [&](const QUrl& url) {
    activation->bringToFront();
    services.appLinks->deliver(url);
  });
  QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&] { activation->bringToFront(); });

  vembaMain(window, registry);
  // The first frame is the first screen: an empty window painted while start-up finishes would only be
  // painted over.
  showWithFirstScreen(window);
  // What the first frame did not need loads once it is on screen; the window icon is drawn by the window
  // manager, not in the frame, and loads the SVG icon engine.
  afterFirstFrame(window, [] {
    KeptPictures::stopKeeping();
    Icons::loadFonts();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vemba.svg")));
  });
#ifdef VEMBA_FIRST_FRAME_PROBE
  // Installed last, so that its filter sees the first paint before the deferred start-up work does. The
  // frame that counts is the first page the router shows (login, or home when signed in), not the empty
  // window painted while start-up is still under way.
  new FirstFrameQuit(&window, [](const QWidget* page) { return page->property(kPageNameProperty).toString(); });
#endif
  return app.exec();
}
