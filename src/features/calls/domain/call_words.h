#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "features/calls/domain/phone_call.h"

namespace vemba {

// The words every call view shares.

// The caller's name trimmed, without one trailing run of blanks and , . ; : ! ?, its first letter upper
// case; the number as it stands when that leaves nothing.
QString callTitle(const PhoneCall& call);
// The first ASCII letter of the title, upper case; "#" when it holds none.
QString callInitial(const PhoneCall& call);
// The status line by phase: "Calling…", "Ringing…", "Waiting on you" / "On the call", "Call ended",
// "The line was busy" / "Didn't pick up", "Couldn't connect".
QString callState(const PhoneCall& call);
// The trimmed summary of a finished call, else its status line.
QString callLine(const PhoneCall& call);
// A call's time by calendar days in local time: "Today, 9:05", "Yesterday, 23:59", "7 Mar, 9:05",
// "28 Dec 2024, 18:40" (the year when it is not this year; a future day takes the date form too).
QString callWhen(const QDateTime& time, const QDateTime& now);
// One time in whole seconds per turn: the turns' own times when every turn has one, else spread over
// the call by the length of the texts (first at 0, never reaching the duration; zeros without either).
QList<int> turnTimes(const QList<CallTurn>& turns, std::optional<int> durationSeconds);
// "0:07", "12:30", "1:02:03"; a negative count is 0.
QString formatCallLength(int seconds);

// Whether the summary of a finished call may still come: none or blank yet, and it ended less than
// 180 seconds before `now`.
bool awaitsSummary(const PhoneCall& call, const QDateTime& now);

// An answer that skips a question: skip, no, not now, cancel, dismiss or leave it, in any case, with at
// most one full stop after it, blanks around it ignored.
bool isSkipAnswer(const QString& answer);

}  // namespace vemba
