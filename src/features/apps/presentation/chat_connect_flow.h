#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/container/container.h"
#include "features/apps/domain/connected_app.h"
#include "features/conversations/domain/message_card.h"

namespace vemba {

// The app a connect card names: the connected app of its toolkit in the loaded list, else the card's
// title after "Connect ".
std::optional<QString> connectCardAppName(const std::optional<QList<ConnectedApp>>& apps, const MessageCard& card);

// A thread's connect cards go through connected apps' own flow: start-up installs this override of
// chatConnectProvider.
Override appsChatConnectOverride();

}  // namespace vemba
