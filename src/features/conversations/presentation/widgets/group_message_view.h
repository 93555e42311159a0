#pragma once

// GroupMessageView is declared beside MessageView; its parts in bubble_parts.h (GroupNameRow) and
// message_media.h (LinkChip).
#include "features/conversations/presentation/widgets/bubble_parts.h"
#include "features/conversations/presentation/widgets/message_media.h"
#include "features/conversations/presentation/widgets/message_view.h"
