/*
 * Checks how a phone call record is read, sorted into a phase, merged with a newer copy and
 * compared. Records mostly come from CallsBackend::call, which supplies a complete default call
 * whose members the second argument replaces or extends, so a table row names just what it
 * changes. The reading tests send a record through both the JSON reader and the live event reader
 * and require equal results. Whether a transcript is absent or merely empty matters throughout,
 * since merging depends on it.
 */
#include <gtest/gtest.h>

#include "core/network/event_data.h"
#include "core/utils/json.h"
#include "features/calls/domain/phone_call.h"
#include "support/calls_backend.h"

namespace vemba {
namespace {

// Both readers of a record, which must agree: the decoded one and the live event's.
PhoneCall readBoth(const Json& record) {
  const PhoneCall fromJson = PhoneCall::fromJson(record);
  const PhoneCall fromEvent = PhoneCall::fromEvent(EventData(record));
  EXPECT_EQ(fromJson, fromEvent) << record.dump();
  return fromJson;
}

// A fully filled record comes first, then rows that each spoil or drop one member. A member of the
// wrong type falls back to its empty value or a text form instead of making the whole record fail.
TEST(PhoneCallRecord, MembersAreReadLenientlyByBothReaders) {
  const PhoneCall full = readBoth(CallsBackend::call(QStringLiteral("c1"), {
      {"direction", "inbound"}, {"note", "Ask about the table"}, {"conversationId", "conv-1"},
      {"pendingQuestion", "Window seat?"},
      {"transcript", Json::array({{{"role", "assistant"}, {"text", "Hello"}, {"at", 0}},
                                  {{"role", "user"}, {"text", "Hi"}, {"at", 4.4}}, "not a turn"})},
      {"questions", Json::array({{{"id", "q1"}, {"open", true}, {"options", {"Yes", "No"}}, {"question", "Book it?"}}})}}));
  EXPECT_EQ(full.id, QStringLiteral("c1"));
  EXPECT_EQ(full.direction, CallDirection::inbound);
  EXPECT_EQ(full.to, QStringLiteral("+91 98450 12345"));
  EXPECT_EQ(full.callerName, QStringLiteral("Dr. Rao"));
  EXPECT_EQ(full.note, QStringLiteral("Ask about the table"));
  // The default record's length agrees with its times: 9:05:00 to 9:06:35 is 95 seconds.
  EXPECT_EQ(full.durationSeconds, 95);
  EXPECT_TRUE(full.hasRecording);
  EXPECT_EQ(full.conversationId, QStringLiteral("conv-1"));
  EXPECT_EQ(full.pendingQuestion, QStringLiteral("Window seat?"));
  EXPECT_EQ(full.startedAt, QDateTime(QDate(2025, 5, 2), QTime(9, 5), Qt::UTC));
  EXPECT_EQ(full.endedAt, QDateTime(QDate(2025, 5, 2), QTime(9, 6, 35), Qt::UTC));
  ASSERT_TRUE(full.transcript);
  // The role assistant becomes vemba and user becomes caller, and the time 4.4 is read as the
  // whole second 4.
  const QList<CallTurn> turns{{CallSpeaker::vemba, QStringLiteral("Hello"), 0}, {CallSpeaker::caller, QStringLiteral("Hi"), 4}};
  EXPECT_EQ(*full.transcript, turns) << "an element that is no object is skipped";
  const QList<CallQuestion> questions{{QStringLiteral("q1"), true, {QStringLiteral("Yes"), QStringLiteral("No")}, QStringLiteral("Book it?")}};
  EXPECT_EQ(full.questions, questions);

  struct Case {
    const char* what;
    Json extra;
    std::function<void(const PhoneCall&)> check;
  };
  const Case cases[] = {
      {"61.6 seconds round to 62", {{"durationSeconds", 61.6}}, [](const PhoneCall& c) { EXPECT_EQ(c.durationSeconds, 62); }},
      {"seconds as text are none", {{"durationSeconds", "61"}}, [](const PhoneCall& c) { EXPECT_EQ(c.durationSeconds, std::nullopt); }},
      {"true as text is false", {{"hasRecording", "true"}}, [](const PhoneCall& c) { EXPECT_FALSE(c.hasRecording); }},
      {"an empty transcript is present", {{"transcript", Json::array()}},
       [](const PhoneCall& c) { EXPECT_EQ(c.transcript, QList<CallTurn>()); }},
      {"a transcript that is no list is absent", {{"transcript", "Hello"}},
       [](const PhoneCall& c) { EXPECT_EQ(c.transcript, std::nullopt); }},
      {"a direction that is not inbound is outbound", {{"direction", "INBOUND"}},
       [](const PhoneCall& c) { EXPECT_EQ(c.direction, CallDirection::outbound); }},
      {"a null note is none", {{"note", nullptr}}, [](const PhoneCall& c) { EXPECT_EQ(c.note, std::nullopt); }},
      {"a start that is no date keeps the epoch", {{"startedAt", "yesterday"}},
       [](const PhoneCall& c) { EXPECT_EQ(c.startedAt.toMSecsSinceEpoch(), 0); }},
      {"a question holding only the number 7 as its id", {{"questions", Json::array({{{"id", 7}}})}},
       [](const PhoneCall& c) {
         // Stops this check before the index below if the question was dropped. Inside a lambda
         // the assertion leaves only the lambda, so the remaining rows still run.
         ASSERT_EQ(c.questions.size(), 1);
         // The number becomes the text 7, and the missing members become closed, no options and an
         // empty text.
         EXPECT_EQ(c.questions[0], (CallQuestion{QStringLiteral("7"), false, {}, QString()}));
       }},
      {"options that are not all texts take their text forms", {{"questions", Json::array({{{"id", "q"}, {"options", {2, "No"}}}})}},
       [](const PhoneCall& c) { EXPECT_EQ(c.questions.value(0).options, (QStringList{QStringLiteral("2"), QStringLiteral("No")})); }},
      {"options that are no list are none", {{"questions", Json::array({{{"id", "q"}, {"options", "Yes"}}})}},
       [](const PhoneCall& c) { EXPECT_EQ(c.questions.value(0).options, QStringList()); }},
      {"a turn without a time, of an unknown role", {{"transcript", Json::array({{{"role", "system"}, {"text", "x"}}})}},
       [](const PhoneCall& c) {
         // A missing time stays unset instead of becoming 0, which would be a real time at the
         // start of the call. An unknown role counts as the caller.
         EXPECT_EQ(c.transcript->value(0), (CallTurn{CallSpeaker::caller, QStringLiteral("x"), std::nullopt}));
       }},
  };
  for (const Case& c : cases) {
    // The checks inside the lambdas carry no row name, so the trace adds it to their failure
    // messages.
    SCOPED_TRACE(c.what);
    c.check(readBoth(CallsBackend::call(QStringLiteral("c1"), c.extra)));
  }
  // Leniency covers the members only: a record that is not an object at all throws from the JSON
  // reader, while an event without data gives a default call.
  EXPECT_THROW(PhoneCall::fromJson(Json::array()), std::exception);
  EXPECT_EQ(PhoneCall::fromEvent(EventData()), PhoneCall()) << "an event without data is a call without an id";
  EXPECT_EQ(readBoth(Json{{"id", "c2"}}).transcript, std::nullopt) << "a missing transcript is absent";
}

// A known status decides the phase by itself, so ringing stays ringing even with an end time. Any
// other status falls back on the end time: on-hold is done with one and live without. Matching is
// case-sensitive, which is why Completed without an end counts as live.
TEST(PhoneCallRecord, ThePhaseTableWinsOverTheEndTime) {
  struct Case {
    const char* status;
    bool ended;
    CallPhase phase;
  };
  const Case cases[] = {
      {"queued", false, CallPhase::placing},    {"ringing", true, CallPhase::ringing},
      {"in-progress", true, CallPhase::live},    {"completed", false, CallPhase::done},
      {"no-answer", false, CallPhase::missed},   {"busy", true, CallPhase::missed},
      {"failed", false, CallPhase::failed},      {"canceled", true, CallPhase::failed},
      {"", true, CallPhase::done},               {"", false, CallPhase::live},
      {"on-hold", true, CallPhase::done},        {"on-hold", false, CallPhase::live},
      {"deleted", true, CallPhase::done},        {"deleted", false, CallPhase::live},
      {"Completed", false, CallPhase::live},
  };
  for (const Case& c : cases) EXPECT_EQ(callPhaseOf(QString::fromLatin1(c.status), c.ended), c.phase) << c.status << c.ended;
  for (CallPhase phase : {CallPhase::placing, CallPhase::ringing, CallPhase::live}) EXPECT_FALSE(isFinished(phase));
  for (CallPhase phase : {CallPhase::done, CallPhase::missed, CallPhase::failed}) EXPECT_TRUE(isFinished(phase));
  // Deletion is not a phase. The status deleted goes through the fallback like an unknown one, so
  // callers have to ask for it separately.
  EXPECT_TRUE(PhoneCall::fromJson(CallsBackend::call(QStringLiteral("c1"), {{"status", "deleted"}})).isDeleted());
  EXPECT_FALSE(PhoneCall::fromJson(CallsBackend::call(QStringLiteral("c1"))).isDeleted());
}

// The transcript's presence decides for the questions too: if the newer copy has none, both are
// kept from the held call, and if it has one, even an empty one, both come from the newer copy.
TEST(PhoneCallRecord, ANewerCopyWithoutATranscriptKeepsTheHeldOneAndItsQuestions) {
  const PhoneCall held = PhoneCall::fromJson(CallsBackend::call(QStringLiteral("c1"), {
      {"transcript", Json::array({{{"role", "user"}, {"text", "Hi"}}})},
      {"questions", Json::array({{{"id", "q1"}, {"open", true}}})}}));
  const PhoneCall without = PhoneCall::fromJson(CallsBackend::call(QStringLiteral("c1"), {{"summary", "Newer"}}));
  // Called on the held call with the newer one as the argument; swapping them would keep the old
  // summary.
  const PhoneCall merged = held.updatedBy(without);
  EXPECT_EQ(merged.summary, QStringLiteral("Newer"));
  EXPECT_EQ(merged.transcript, held.transcript);
  EXPECT_EQ(merged.questions, held.questions);
  const PhoneCall empty = PhoneCall::fromJson(CallsBackend::call(QStringLiteral("c1"), {{"transcript", Json::array()}}));
  // Compares the whole call, so it also shows that the held question q1 is gone.
  EXPECT_EQ(held.updatedBy(empty), empty) << "an empty transcript replaces the turns and questions";
}

// Full equality must notice each change in the table, while sameCallState ignores the first six
// rows, which say who was called, from which chat, when and why, and notices what a call's
// progress or outcome alters.
TEST(PhoneCallRecord, EqualityComparesEveryFieldAndTheServersStateOnlySome) {
  const PhoneCall base = PhoneCall::fromJson(CallsBackend::call(QStringLiteral("c1"), {{"note", "n"}, {"conversationId", "a"}}));
  struct Case {
    const char* what;
    Json change;
    bool sameState;
  };
  // A row's value must differ from the base record's, or the inequality check fails: 96 seconds
  // against the default 95, or an empty transcript against an absent one.
  const Case cases[] = {
      {"the caller's name", {{"callerName", "Anu"}}, true},
      {"the note", {{"note", "other"}}, true},
      {"the number", {{"to", "+1"}}, true},
      {"the chat", {{"conversationId", "b"}}, true},
      {"the start", {{"startedAt", "2025-05-03T09:05:00Z"}}, true},
      {"the direction", {{"direction", "inbound"}}, true},
      {"the status", {{"status", "busy"}}, false},
      {"the summary", {{"summary", "x"}}, false},
      {"the length", {{"durationSeconds", 96}}, false},
      {"the recording", {{"hasRecording", false}}, false},
      {"the pending question", {{"pendingQuestion", "?"}}, false},
      {"the end", {{"endedAt", nullptr}}, false},
      {"the transcript", {{"transcript", Json::array()}}, false},
      {"the questions", {{"questions", Json::array({{{"id", "q"}}})}}, false},
  };
  for (const Case& c : cases) {
    // Built afresh for each row, so that one row's change does not carry over into the next.
    Json record = CallsBackend::call(QStringLiteral("c1"), {{"note", "n"}, {"conversationId", "a"}});
    for (auto it = c.change.begin(); it != c.change.end(); ++it) record[it.key()] = it.value();
    const PhoneCall changed = PhoneCall::fromJson(record);
    EXPECT_NE(changed, base) << c.what;
    EXPECT_EQ(sameCallState(changed, base), c.sameState) << c.what;
  }
  EXPECT_TRUE(sameCallState(base, base));
  // Decodes the same record a second time, so equality is shown to rest on the contents and not on
  // being the same object.
  EXPECT_EQ(base, PhoneCall::fromJson(CallsBackend::call(QStringLiteral("c1"), {{"note", "n"}, {"conversationId", "a"}})));
}

TEST(PhoneCallRecord, LanguagesInChipOrderWithTheServersCodes) {
  QStringList codes;
  for (CallLanguage language : CallLanguages::all()) codes << CallLanguages::code(language);
  // The list comparison is sensitive to order, so moving a language fails here just as a changed
  // code does. Odia is od here, although ISO 639-1 has or for it.
  EXPECT_EQ(codes, QStringList({"en", "hi", "kn", "ta", "te", "mr", "bn", "od", "ml", "gu", "pa"}));
  EXPECT_EQ(CallLanguages::label(CallLanguage::odia), QStringLiteral("Odia"));
  EXPECT_EQ(CallLanguages::label(CallLanguage::bangla), QStringLiteral("Bangla"));
}

}  // namespace
}  // namespace vemba
