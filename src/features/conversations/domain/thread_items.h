#pragma once

#include <QList>

#include "features/conversations/domain/message_list.h"
#include "features/tasks/domain/task_texts.h"

namespace vemba {

// One item of a thread's list: a message, or a run of consecutive activity messages shown as one
// timeline of steps. Indexes point into the thread's messages, oldest first.
struct ThreadItem {
  bool steps = false;
  QList<int> messages;
  bool operator==(const ThreadItem&) const = default;
};

// The items of the shown messages (indexes into `messages`), in order: consecutive activity messages
// gathered into one steps item, every other message an item of its own.
QList<ThreadItem> groupSteps(const MessageList& messages, const QList<int>& shown);

// The index (into `messages`) of the user message that started the current run: the newest user message
// that is not the answer to a question card; -1 when there is none.
int runRequestIndex(const MessageList& messages);

// Whether the user message at `index` answers the question card before it: the first card message looking
// back, before any other user message, is a question that is pending (for a message not yet confirmed) or
// answered with the same text.
bool answersCard(const MessageList& messages, int index);

// The activity lines of a steps item, as the timeline reads them.
QList<ActivityLine> activityLinesOf(const MessageList& messages, const ThreadItem& item);

}  // namespace vemba
