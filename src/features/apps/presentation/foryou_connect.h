#pragma once

#include "core/container/container.h"

namespace vemba {

// For You's card connect steps go through connected apps' own flow (consent page, analytics, the lists
// loaded again, the bank-alerts offer): start-up installs this override of forYouConnectFlowProvider.
Override appsForYouConnectOverride();

// For You reads which apps are connected (the meeting invites ask only while Google Calendar is) from
// the connected apps' list: start-up installs this override of forYouConnectedAppsProvider.
Override appsForYouConnectedOverride();

}  // namespace vemba
