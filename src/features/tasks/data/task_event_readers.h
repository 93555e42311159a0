#pragma once

#include "core/network/event_data.h"
#include "features/tasks/domain/browser_task.h"

namespace vemba {

// The task records read straight from a live event's data, by the same rules as their fromJson.
BrowserTask readBrowserTask(const EventData& data);
TaskStep readTaskStep(const EventData& data);

}  // namespace vemba
