#pragma once

#include <QDateTime>
#include <QString>

#include "features/conversations/domain/pending_send.h"

namespace vemba {

// The status line of a send: the card form uses the send's own labels (and its note), the one-line
// form fixed texts for stopped and failed, without the note.
QString sendStatusText(const PendingSend& send, bool compact);
// The part of the countdown still to run, 0..1; 0 for a send without a countdown.
double sendDrained(const PendingSend& send, const QDateTime& now);

}  // namespace vemba
