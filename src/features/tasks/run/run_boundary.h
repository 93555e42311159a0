#pragma once

// Stand-ins at the edge of the browser run: what the run reads of the narration rules and of the payment
// card, which are being built beside it. Each line names what replaces it; nothing else of the run
// depends on how these are made.

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include "features/conversations/domain/message_list.h"
#include "features/tasks/domain/browser_task.h"
#include "features/tasks/domain/payment_request.h"

namespace vemba {

// The message that started the run: the newest user message (to be the narration's runRequestIndex).
int runRequestAt(const MessageList& messages);
// A step's narration (to be narrateTaskStep); none for steps not told.
std::optional<QString> narratedStep(const TaskStep& step);
// The last timeline entry's text of the run's activity (to be timelineEntries).
std::optional<QString> lastTimelineText(const QList<Message>& activity, const std::optional<TaskSnapshot>& snapshot);
// White space collapsed; cut at a word with "…" past `max` (to be trimAtWord).
QString trimmedAtWord(const QString& text, int max);
// The payment block of a finished run (to be the payment card's block).
QWidget* makePaymentBlock(const PaymentRequest& payment, QWidget* parent);

}  // namespace vemba
