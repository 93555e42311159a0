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

// The live task card of a running chat (nullptr: none in this build). The card says through `shown`
// whether it has a live browser run to show; while it has none, home keeps its idle view. Start-up
// fills it with the tasks' card.
using HomeLiveCardFactory = std::function<QWidget*(Container& container, const QString& conversationId,
                                                   std::function<void(bool shown)> shown, QWidget* parent)>;
extern const Provider<HomeLiveCardFactory> homeLiveCardProvider;

}  // namespace vemba
