#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "features/calls/domain/phone_call.h"

namespace vemba {

// Whether a call answers a search: the trimmed, lower-cased query in the caller's name, the note or the
// summary; else, when the query holds more than 2 digits, those digits among the digits of the number.
// An empty query matches every call.
bool callMatches(const PhoneCall& call, const QString& query);

// The call a thread's outcome message reports: of the conversation's calls started no later than the
// message, the latest (the first in list order among equals); none when none qualifies.
std::optional<PhoneCall> callForOutcome(const QList<PhoneCall>& calls, const QString& conversationId,
                                        const QDateTime& createdAt);

}  // namespace vemba
