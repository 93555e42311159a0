#pragma once

#include "core/network/app_event.h"
#include "features/conversations/domain/thread_reducer.h"

namespace vemba {

// A live event as the thread reads it, decoded once from the frame's document straight into its typed
// members: a streamed piece, or a message or conversation record.
ThreadEvent threadEventOf(const AppEvent& event);

}  // namespace vemba
