#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "features/conversations/domain/conversation.h"
#include "features/conversations/domain/message_list.h"

namespace vemba {

enum class ThreadLayout { chat, group };
enum class GroupTab { conversation, handled };

// One entry of the thread list, oldest first.
struct ThreadEntry {
  enum class Kind { loadOlder, message, steps, liveTask, thinking };
  Kind kind = Kind::message;
  QString key;       // the message id (a run of steps: its first one's), or "load-older" / "live-task" / "thinking"
  int message = -1;  // index into the thread's messages for a message entry; a run's first message
  QList<int> steps;  // a run of activity messages: their indexes
  // The newest run of steps, after the message that started the run: the one a working assistant is on.
  bool newestRun = false;
  bool operator==(const ThreadEntry&) const = default;
};

struct ThreadEntryFacts {
  bool hasMore = false;
  bool liveCard = false;  // a live task card exists (chat layout only)
  int runRequest = -1;    // index (into the messages) of the message that started the run, or -1
  bool thinking = false;
  bool liveCall = false;  // the conversation has an unfinished call
};

// Indexes of the shown messages: all in the chat layout, all but activity messages in the group layout.
QList<int> shownOf(const MessageList& messages, ThreadLayout layout);

// The entries of the list: load-older, the messages (consecutive activity messages as one run of steps)
// with the live card under its run request (after all messages when that message is not shown), and the
// status row last.
QList<ThreadEntry> threadEntries(const MessageList& messages, const QList<int>& shown, ThreadLayout layout,
                                 const ThreadEntryFacts& facts);

// Whether the status row shows the assistant thinking.
bool thinkingFor(ThreadLayout layout, const std::optional<Conversation>& conversation, const MessageList& messages,
                 const QList<int>& shown, bool streaming);

// Card messages whose card is still pending, in thread order.
QList<int> pendingCards(const MessageList& messages);
// From the newest: the first human-check card decides; its message id while it is pending.
std::optional<QString> pendingCheck(const MessageList& messages);
bool emailWaiting(const MessageList& messages);

QString composerHint(bool editing, bool emailWaiting, ThreadLayout layout,
                     const std::optional<Conversation>& conversation);
// The conversation's title, "New chat" when blank; empty before the conversation is known.
QString threadTitle(const std::optional<Conversation>& conversation);
// The conversation is doing something: working or waiting.
bool isActive(const std::optional<Conversation>& conversation);

}  // namespace vemba
