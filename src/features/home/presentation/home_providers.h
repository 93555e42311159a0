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

// The user's routines for the home row; none while unknown. The routines feature fills it; until then
// home shows "Routines" without a count.
extern const Provider<std::optional<QList<Routine>>> homeRoutinesProvider;

// Opens the form for a new routine (the routines feature fills it; until then the button does nothing).
extern const Provider<std::function<void(QWidget* context)>> newRoutineSheetProvider;

// The live task card of a running chat, or nullptr while it has no live browser run. The tasks feature
// fills it; until then home keeps its idle view.
using HomeLiveCardFactory = std::function<QWidget*(Container& container, const QString& conversationId, QWidget* parent)>;
extern const Provider<HomeLiveCardFactory> homeLiveCardProvider;

}  // namespace vemba
