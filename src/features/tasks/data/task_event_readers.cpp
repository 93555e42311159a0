/*
 * Passes a live event's data on to the shared task_readers functions and adds no parsing rules
 * here.
 */
#include "features/tasks/data/task_event_readers.h"

#include "features/tasks/domain/task_readers.h"

namespace vemba {

BrowserTask readBrowserTask(const EventData& data) { return task_readers::browserTask(data); }

TaskStep readTaskStep(const EventData& data) { return task_readers::taskStep(data); }

}  // namespace vemba
