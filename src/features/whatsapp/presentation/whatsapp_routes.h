#pragma once

#include "core/navigation/router.h"

namespace vemba {

// "whatsapp" below the connectors page: the link page, with the chat picker ("chats") and the
// new-chats page ("new") pushed over it.
Route whatsAppRoute();

}  // namespace vemba
