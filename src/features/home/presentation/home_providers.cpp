#include "features/home/presentation/home_providers.h"

namespace vemba {

const Provider<std::optional<bool>> hasConnectedAppProvider =
    Provider<std::optional<bool>>("hasConnectedAppProvider", [](Ref& ref) -> std::optional<bool> {
      const AsyncValue<QList<ConnectedApp>> apps = ref.watch(appsProvider);
      if (!apps.hasValue()) return std::nullopt;
      for (const ConnectedApp& app : *apps.value())
        if (app.connected) return true;
      return false;
    }).autoDispose();

const Provider<std::optional<Duration>> homeForYouTurnProvider = Provider<std::optional<Duration>>(
    "homeForYouTurnProvider", [](Ref&) { return std::optional<Duration>(Duration(5000)); });

const Provider<std::optional<QList<Routine>>> homeRoutinesProvider = Provider<std::optional<QList<Routine>>>(
    "homeRoutinesProvider", [](Ref&) { return std::optional<QList<Routine>>(); });

const Provider<std::function<void(QWidget* context)>> newRoutineSheetProvider =
    Provider<std::function<void(QWidget* context)>>(
        "newRoutineSheetProvider", [](Ref&) { return std::function<void(QWidget*)>([](QWidget*) {}); });

const Provider<HomeLiveCardFactory> homeLiveCardProvider = Provider<HomeLiveCardFactory>(
    "homeLiveCardProvider",
    [](Ref&) { return HomeLiveCardFactory([](Container&, const QString&, QWidget*) { return nullptr; }); });

}  // namespace vemba
