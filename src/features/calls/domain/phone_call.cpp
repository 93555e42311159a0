/*
 * Reads call records into values and holds the rules by which calls are classified, merged and
 * compared. The readers are templates over a field accessor, so one body serves both a JSON record
 * and a live event's data. The status word is kept as raw text, and the phase is worked out from
 * it on request. Whether a record carried a transcript list is preserved while reading, because
 * merging depends on it.
 */
#include "features/calls/domain/phone_call.h"

#include <QHash>

#include <cmath>
#include <limits>

#include "core/network/event_data.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

// A JSON number rounded to whole units, halves away from zero; none for anything else.
std::optional<int> roundedOrNone(std::optional<double> number) {
  // Infinity and NaN have no int value, so they count as no number.
  if (!number || !std::isfinite(*number)) return std::nullopt;
  const double rounded = std::round(*number);
  // Clamped before the cast, as an out-of-range conversion is undefined: 3e9 becomes 2147483647,
  // while 12.5 simply rounds to 13.
  if (rounded >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (rounded <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(rounded);
}

template <class Fields>
CallTurn readTurn(const Fields& r) {
  CallTurn turn;
  // Only the exact word "assistant" marks the assistant; a missing or unknown role falls to the
  // caller.
  turn.speaker = r.stringOrNull("role") == QStringLiteral("assistant") ? CallSpeaker::vemba : CallSpeaker::caller;
  turn.text = r.string("text");
  turn.at = roundedOrNone(r.number("at"));
  return turn;
}

template <class Fields>
CallQuestion readQuestion(const Fields& r) {
  CallQuestion question;
  question.id = r.string("id");
  question.open = r.boolean("open");
  question.options = r.strings("options").value_or(QStringList());
  question.question = r.string("question");
  return question;
}

// Works with any accessor that offers these lookups, so a field added here is read from JSON and
// from events alike.
template <class Fields>
PhoneCall readCall(const Fields& r) {
  PhoneCall call;
  call.id = r.string("id");
  call.direction = parseCallDirection(r.stringOrNull("direction"));
  call.to = r.string("to");
  call.callerName = r.string("callerName");
  call.note = r.stringOrNull("note");
  call.status = r.string("status");
  call.summary = r.stringOrNull("summary");
  call.durationSeconds = roundedOrNone(r.number("durationSeconds"));
  call.hasRecording = r.boolean("hasRecording");
  call.conversationId = r.stringOrNull("conversationId");
  call.pendingQuestion = r.stringOrNull("pendingQuestion");
  // The start time is not optional, so a missing date leaves the epoch default in place; a missing
  // end time stays absent, which callPhaseOf relies on for unknown status words.
  if (std::optional<QDateTime> started = fieldDateOrNull(r, "startedAt")) call.startedAt = *started;
  call.endedAt = fieldDateOrNull(r, "endedAt");
  // Keeps "no list" apart from "empty list": an empty array sets an empty transcript, which
  // updatedBy accepts as the newer one, while a missing member leaves it unset and the held
  // transcript survives.
  if (r.isArray("transcript")) {
    QList<CallTurn> turns;
    for (const auto& turn : r.objects("transcript")) turns.append(readTurn(turn));
    call.transcript = std::move(turns);
  }
  for (const auto& question : r.objects("questions")) call.questions.append(readQuestion(question));
  return call;
}

}  // namespace

CallDirection parseCallDirection(const std::optional<QString>& wire) {
  // An empty optional never equals a string, so no separate test for a missing value is needed.
  return wire == QStringLiteral("inbound") ? CallDirection::inbound : CallDirection::outbound;
}

CallPhase callPhaseOf(const QString& status, bool ended) {
  // Built once, on the first call, and shared by later ones.
  static const QHash<QString, CallPhase> table = {
      {QStringLiteral("placing"), CallPhase::placing},      {QStringLiteral("queued"), CallPhase::placing},
      {QStringLiteral("initiated"), CallPhase::placing},    {QStringLiteral("ringing"), CallPhase::ringing},
      {QStringLiteral("in-progress"), CallPhase::live},     {QStringLiteral("call-disconnected"), CallPhase::live},
      {QStringLiteral("completed"), CallPhase::done},       {QStringLiteral("no-answer"), CallPhase::missed},
      {QStringLiteral("busy"), CallPhase::missed},          {QStringLiteral("failed"), CallPhase::failed},
      {QStringLiteral("canceled"), CallPhase::failed},      {QStringLiteral("stopped"), CallPhase::failed},
      {QStringLiteral("error"), CallPhase::failed},         {QStringLiteral("balance-low"), CallPhase::failed},
  };
  const auto it = table.constFind(status);
  if (it != table.constEnd()) return *it;
  // "ringing" stays ringing even with an end time; a word outside the table, say "parked", is done
  // with one and live without.
  return ended ? CallPhase::done : CallPhase::live;
}

bool isFinished(CallPhase phase) {
  return phase == CallPhase::done || phase == CallPhase::missed || phase == CallPhase::failed;
}

namespace CallLanguages {

const QList<CallLanguage>& all() {
  // The enum does not drive this list: a new language has to be added here and in both switches
  // below.
  static const QList<CallLanguage> languages = {
      CallLanguage::english, CallLanguage::hindi,   CallLanguage::kannada,   CallLanguage::tamil,
      CallLanguage::telugu,  CallLanguage::marathi, CallLanguage::bangla,    CallLanguage::odia,
      CallLanguage::malayalam, CallLanguage::gujarati, CallLanguage::punjabi};
  return languages;
}

QString code(CallLanguage language) {
  switch (language) {
    case CallLanguage::english: return QStringLiteral("en");
    case CallLanguage::hindi: return QStringLiteral("hi");
    case CallLanguage::kannada: return QStringLiteral("kn");
    case CallLanguage::tamil: return QStringLiteral("ta");
    case CallLanguage::telugu: return QStringLiteral("te");
    case CallLanguage::marathi: return QStringLiteral("mr");
    case CallLanguage::bangla: return QStringLiteral("bn");
    case CallLanguage::odia: return QStringLiteral("od");
    case CallLanguage::malayalam: return QStringLiteral("ml");
    case CallLanguage::gujarati: return QStringLiteral("gu");
    case CallLanguage::punjabi: return QStringLiteral("pa");
  }
  // Reached only by a value outside the named languages, which is then treated as English.
  return QStringLiteral("en");
}

QString label(CallLanguage language) {
  switch (language) {
    case CallLanguage::english: return QStringLiteral("English");
    case CallLanguage::hindi: return QStringLiteral("Hindi");
    case CallLanguage::kannada: return QStringLiteral("Kannada");
    case CallLanguage::tamil: return QStringLiteral("Tamil");
    case CallLanguage::telugu: return QStringLiteral("Telugu");
    case CallLanguage::marathi: return QStringLiteral("Marathi");
    case CallLanguage::bangla: return QStringLiteral("Bangla");
    case CallLanguage::odia: return QStringLiteral("Odia");
    case CallLanguage::malayalam: return QStringLiteral("Malayalam");
    case CallLanguage::gujarati: return QStringLiteral("Gujarati");
    case CallLanguage::punjabi: return QStringLiteral("Punjabi");
  }
  return QStringLiteral("English");
}

}  // namespace CallLanguages

CallTurn CallTurn::fromJson(const Json& json) { return readTurn(JsonFields(asJson(json))); }

PhoneCall PhoneCall::fromJson(const Json& json) { return readCall(JsonFields(asJson(json))); }

PhoneCall PhoneCall::fromEvent(const EventData& data) { return readCall(data); }

PhoneCall PhoneCall::updatedBy(const PhoneCall& newer) const {
  // Questions travel with the transcript: when the newer copy has none, its own questions are
  // dropped for the held ones. Every other field comes from the newer copy, even where it is
  // absent there, so a missing summary clears the old one.
  if (newer.transcript) return newer;
  PhoneCall merged = newer;
  merged.transcript = transcript;
  merged.questions = questions;
  return merged;
}

// Unlike the defaulted equality, this list does not grow by itself; a new field counts here only
// once it is added by hand.
bool sameCallState(const PhoneCall& a, const PhoneCall& b) {
  return a.id == b.id && a.status == b.status && a.summary == b.summary && a.durationSeconds == b.durationSeconds &&
         a.hasRecording == b.hasRecording && a.pendingQuestion == b.pendingQuestion && a.endedAt == b.endedAt &&
         a.transcript == b.transcript && a.questions == b.questions;
}

}  // namespace vemba
