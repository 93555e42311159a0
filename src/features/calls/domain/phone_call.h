#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/utils/json_fwd.h"

namespace vemba {

class EventData;

enum class CallSpeaker { vemba, caller };
enum class CallDirection { outbound, inbound };
// Exactly "inbound" is inbound; anything else (none included) is outbound.
CallDirection parseCallDirection(const std::optional<QString>& wire);

// Where a call stands. Finished: done, missed or failed.
enum class CallPhase { placing, ringing, live, done, missed, failed };
// By the server's status word, compared exactly; a word the table does not know reads as done when the
// call has an end time, else as live. The table wins over the end time.
CallPhase callPhaseOf(const QString& status, bool ended);
bool isFinished(CallPhase phase);

// The language the assistant speaks on a placed call. English is the default and never sent.
enum class CallLanguage { english, hindi, kannada, tamil, telugu, marathi, bangla, odia, malayalam, gujarati, punjabi };
namespace CallLanguages {
// In the order the chips show them.
const QList<CallLanguage>& all();
// What the server takes: "hi", "kn", ...; Odia is "od" (not its ISO code), as the server names it.
QString code(CallLanguage language);
QString label(CallLanguage language);
}  // namespace CallLanguages

// One turn of the transcript; `at` is the time into the call in whole seconds.
struct CallTurn {
  CallSpeaker speaker = CallSpeaker::caller;
  QString text;
  std::optional<int> at;

  static CallTurn fromJson(const Json& json);
  bool operator==(const CallTurn&) const = default;
};

// Something the assistant still needs from the user about a call, open until answered.
struct CallQuestion {
  QString id;
  bool open = false;
  QStringList options;
  QString question;

  bool operator==(const CallQuestion&) const = default;
};

// One phone call as the server reports it, read leniently: a reader never fails on a missing or
// mistyped member.
struct PhoneCall {
  QString id;
  CallDirection direction = CallDirection::outbound;
  QString to;
  QString callerName;
  std::optional<QString> note;
  QString status;
  std::optional<QString> summary;
  std::optional<int> durationSeconds;
  bool hasRecording = false;
  std::optional<QString> conversationId;
  std::optional<QString> pendingQuestion;
  QDateTime startedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
  std::optional<QDateTime> endedAt;
  // Absent (not empty) when the record carries no transcript list.
  std::optional<QList<CallTurn>> transcript;
  QList<CallQuestion> questions;

  CallPhase phase() const { return callPhaseOf(status, endedAt.has_value()); }
  bool finished() const { return isFinished(phase()); }
  bool isDeleted() const { return status == QLatin1String("deleted"); }

  // The newer copy of this call as it should be held: a copy that brings a transcript (even an empty
  // one) stands as it is; one without keeps this copy's transcript and questions, which pushed updates
  // during a call usually leave out.
  PhoneCall updatedBy(const PhoneCall& newer) const;

  // FormatError for a non-object.
  static PhoneCall fromJson(const Json& json);
  // Straight from a live event's data, as fromJson reads the same record.
  static PhoneCall fromEvent(const EventData& data);

  // Every field: the container tells listeners only of values that differ, and a push that changes
  // only the chat or the name must still reach the screen.
  bool operator==(const PhoneCall&) const = default;
};

// The narrower comparison the server's record is versioned by: id, status, summary, duration, the
// recording flag, the pending question, the end time, the transcript and the questions. Direction,
// number, caller name, note, chat and start time take no part.
bool sameCallState(const PhoneCall& a, const PhoneCall& b);

}  // namespace vemba
