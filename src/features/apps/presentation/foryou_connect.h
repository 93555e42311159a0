#pragma once

#include "core/container/container.h"

namespace vemba {

// For You's card connect steps go through connected apps' own flow (consent page, analytics, the lists
// loaded again, the bank-alerts offer): start-up installs this override of forYouConnectFlowProvider.
Override appsForYouConnectOverride();

}  // namespace vemba
