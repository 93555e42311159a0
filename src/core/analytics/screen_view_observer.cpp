#include "core/analytics/screen_view_observer.h"

#include <QGuiApplication>

#include "core/async/fire_and_log.h"

namespace vemba {

std::shared_ptr<ScreenViewObserver> ScreenViewObserver::forAnalytics(std::shared_ptr<Analytics> analytics,
                                                                     Foreground foreground) {
  if (!foreground) {
    // Hidden or minimised is the background; only losing focus to another window is not.
    foreground = [] {
      return QGuiApplication::applicationState() != Qt::ApplicationHidden &&
             QGuiApplication::applicationState() != Qt::ApplicationSuspended;
    };
  }
  return std::make_shared<ScreenViewObserver>(
      [analytics](const QString& name) {
        // The service's own screen event: it names the screen in "$screen_name".
        fireAndLog(analytics->capture(QStringLiteral("$screen"), Json{{"$screen_name", name.toStdString()}}),
                   QStringLiteral("[analytics] screen ") + name);
      },
      std::move(foreground));
}

const Provider<std::shared_ptr<ScreenViewObserver>> screenViewObserverProvider =
    Provider<std::shared_ptr<ScreenViewObserver>>("screenViewObserverProvider", [](Ref& ref) {
      return ScreenViewObserver::forAnalytics(ref.watch(analyticsProvider), {});
    });

}  // namespace vemba
