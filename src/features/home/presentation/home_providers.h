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
extern const Provider<std::optional<bool>> hasConnectedAppProvider;

// The interval between the home deck's turns by itself; none stops turning.
extern const Provider<std::optional<Duration>> homeForYouTurnProvider;

// The user's routines for the home row (the routines list, kept alive while watched); none while the
// list has no value.
extern const Provider<std::optional<QList<Routine>>> homeRoutinesProvider;

// Opens the form for a new routine, without a prefill.
extern const Provider<std::function<void(QWidget* context)>> newRoutineSheetProvider;

// The live task card of a running chat, or nullptr while it has no live browser run. The tasks feature
// fills it; until then home keeps its idle view.
using HomeLiveCardFactory = std::function<QWidget*(Container& container, const QString& conversationId, QWidget* parent)>;
extern const Provider<HomeLiveCardFactory> homeLiveCardProvider;

// The linked WhatsApp account's unread counts while it is connected; none otherwise. Filled by the
// linked-chats feature.
struct HomeWhatsAppLink {
  int unread = 0;
  int newUnread = 0;
  bool operator==(const HomeWhatsAppLink&) const = default;
};
extern const Provider<std::optional<HomeWhatsAppLink>> homeWhatsAppProvider;

// Asks the server for the WhatsApp catch-up chat; none when there is nothing to catch up on. Filled by
// the linked-chats feature.
using HomeChatOpener = std::function<QCoro::Task<std::optional<QString>>()>;
extern const Provider<HomeChatOpener> homeWhatsAppCatchUpProvider;

}  // namespace vemba
