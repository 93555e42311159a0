/*
 * Defines the container entries that home's widgets read: two views of lists owned by other
 * features, the deck's turning interval, the opener of the new routine form and the factory for
 * live cards. The first two are watched and follow their lists; the last two hand out functions.
 */
#include "features/home/presentation/home_providers.h"

#include "core/async/fire_and_log.h"
#include "features/settings/presentation/routine_form.h"
#include "features/settings/presentation/settings_lists.h"

namespace vemba {

const Provider<std::optional<bool>> hasConnectedAppProvider =
    Provider<std::optional<bool>>("hasConnectedAppProvider", [](Ref& ref) -> std::optional<bool> {
      const AsyncValue<QList<ConnectedApp>> apps = ref.watch(appsProvider);
      // Kept apart from false: an unknown list gives none, while a loaded list without a connected
      // app, even an empty one, gives false.
      if (!apps.hasValue()) return std::nullopt;
      for (const ConnectedApp& app : *apps.value())
        if (app.connected) return true;
      return false;
    }).autoDispose();

const Provider<std::optional<Duration>> homeForYouTurnProvider = Provider<std::optional<Duration>>(
    "homeForYouTurnProvider", [](Ref&) { return std::optional<Duration>(Duration(5000)); });

const Provider<std::optional<QList<Routine>>> homeRoutinesProvider =
    Provider<std::optional<QList<Routine>>>("homeRoutinesProvider", [](Ref& ref) {
      return ref.watch(routinesProvider).value();
    }).autoDispose();

const Provider<std::function<void(QWidget* context)>> newRoutineSheetProvider =
    Provider<std::function<void(QWidget* context)>>("newRoutineSheetProvider", [](Ref& ref) {
      // Captured as a plain pointer, so the returned function must not outlive the container.
      Container* container = &ref.container();
      return std::function<void(QWidget*)>([container](QWidget* context) {
        fireAndLog(showNewRoutineSheet(context, *container), QStringLiteral("[home] new routine"));
      });
    });

const Provider<HomeLiveCardFactory> homeLiveCardProvider = Provider<HomeLiveCardFactory>(
    "homeLiveCardProvider",
    [](Ref&) {
      // The default makes no card, which leaves the caller on its idle view.
      return HomeLiveCardFactory(
          [](Container&, const QString&, std::function<void(bool)>, QWidget*) -> QWidget* { return nullptr; });
    });

}  // namespace vemba
