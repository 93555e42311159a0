#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

#include "features/conversations/domain/conversation.h"
#include "features/conversations/domain/message_list.h"
#include "features/tasks/domain/browser_task.h"
#include "features/tasks/domain/payment_request.h"
#include "features/browser/domain/browser_frame.h"

namespace vemba {

// One browser run of a conversation, folded from the thread's messages, the newest frame and the newest
// task: its state, the frame to show, what it is for, what it is doing now and how it ended.
struct BrowseRun {
  BrowseState state = BrowseState::working;
  std::optional<BrowserFrame> frame;
  std::optional<QString> goal;
  std::optional<QString> headline;
  std::optional<QString> host;
  std::optional<QDateTime> startedAt;
  std::optional<QString> ending;
  std::optional<QString> taskId;
  std::optional<PaymentRequest> payment;
  std::optional<std::chrono::milliseconds> elapsed;

  bool operator==(const BrowseRun&) const = default;
};

// Working, waiting or stopping.
bool isLiveState(BrowseState state);

// None without a conversation, while the message that asked for the run is still local, and when
// neither a frame of the run nor a task is known. `stopping`: a stop the user asked for is under way;
// `stopped`: the user stopped this run.
std::optional<BrowseRun> browseRunFor(const std::optional<Conversation>& conversation,
                                      const std::optional<BrowserFrame>& frame, const MessageList& messages,
                                      const std::optional<TaskSnapshot>& snapshot, bool stopping = false,
                                      bool stopped = false);

// Whether a frame belongs to a run asked for at `startedAt` (a 5-second margin; a frame without a time
// always does).
bool frameInRun(const std::optional<BrowserFrame>& frame, const std::optional<QDateTime>& startedAt);

// The newest payment card after the run request, and that card only while it is pending.
std::optional<Message> runPaymentCard(const MessageList& messages);
std::optional<Message> pendingRunPaymentCard(const MessageList& messages);

}  // namespace vemba
