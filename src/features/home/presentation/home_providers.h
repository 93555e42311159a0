#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/clock.h"
#include "core/container/container.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/settings/domain/routine.h"

namespace vemba {

// Whether any app is connected; none while the app list has no value yet (loading, or failed first).
inline const auto hasConnectedAppProvider =
    Provider<std::optional<bool>>("hasConnectedAppProvider", [](Ref& ref) -> std::optional<bool> {
      const AsyncValue<QList<ConnectedApp>> apps = ref.watch(appsProvider);
      if (!apps.hasValue()) return std::nullopt;
      for (const ConnectedApp& app : *apps.value())
        if (app.connected) return true;
      return false;
    }).autoDispose();

// The interval between the home deck's turns by itself; none stops turning.
inline const auto homeForYouTurnProvider = Provider<std::optional<Duration>>(
    "homeForYouTurnProvider", [](Ref&) { return std::optional<Duration>(Duration(5000)); });

// The user's routines for the home row; none while unknown. The routines feature fills it; until then
// home shows "Routines" without a count.
inline const auto homeRoutinesProvider = Provider<std::optional<QList<Routine>>>(
    "homeRoutinesProvider", [](Ref&) { return std::optional<QList<Routine>>(); });

// Opens the form for a new routine (the routines feature fills it; until then the button does nothing).
inline const auto newRoutineSheetProvider = Provider<std::function<void(QWidget* context)>>(
    "newRoutineSheetProvider", [](Ref&) { return std::function<void(QWidget*)>([](QWidget*) {}); });

// The live task card of a running chat, or nullptr while it has no live browser run. The tasks feature
// fills it; until then home keeps its idle view.
using HomeLiveCardFactory = std::function<QWidget*(Container& container, const QString& conversationId, QWidget* parent)>;
inline const auto homeLiveCardProvider = Provider<HomeLiveCardFactory>(
    "homeLiveCardProvider", [](Ref&) { return HomeLiveCardFactory([](Container&, const QString&, QWidget*) { return nullptr; }); });

// The linked WhatsApp account's unread counts while it is connected; none otherwise. Filled by the
// linked-chats feature.
struct HomeWhatsAppLink {
  int unread = 0;
  int newUnread = 0;
  bool operator==(const HomeWhatsAppLink&) const = default;
};
inline const auto homeWhatsAppProvider = Provider<std::optional<HomeWhatsAppLink>>(
    "homeWhatsAppProvider", [](Ref&) { return std::optional<HomeWhatsAppLink>(); });

// Asks the server for the WhatsApp catch-up chat; none when there is nothing to catch up on. Filled by
// the linked-chats feature.
using HomeChatOpener = std::function<QCoro::Task<std::optional<QString>>()>;
inline const auto homeWhatsAppCatchUpProvider = Provider<HomeChatOpener>("homeWhatsAppCatchUpProvider", [](Ref&) {
  return HomeChatOpener([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
});

}  // namespace vemba
