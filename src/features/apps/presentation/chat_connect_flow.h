#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/apps/domain/connected_app.h"
#include "features/conversations/domain/message_card.h"

namespace vemba {

// The app a connect card names: the connected app of its toolkit in the loaded list, else the card's
// title after "Connect ".
std::optional<QString> connectCardAppName(const std::optional<QList<ConnectedApp>>& apps, const MessageCard& card);

// A thread's connect cards are drawn by connected apps (card view "connect-card"): the app's logo and
// name, and a connect button that runs the consent flow, checks the asked-for account and tells the outcome.

}  // namespace vemba
