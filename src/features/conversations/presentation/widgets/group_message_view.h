#pragma once

// GroupMessageView is declared beside MessageView; its parts (GroupNameRow, LinkChip) in message_parts.h.
#include "features/conversations/presentation/widgets/message_parts.h"
#include "features/conversations/presentation/widgets/message_view.h"
