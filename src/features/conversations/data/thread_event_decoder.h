#pragma once

#include "core/network/app_event.h"
#include "features/conversations/domain/thread_reducer.h"

namespace vemba {

// A live event as the thread reads it, decoded once: a streamed piece straight into its typed members,
// a message or conversation record whole.
ThreadEvent threadEventOf(const AppEvent& event);

}  // namespace vemba
