/*
 * Checks the words and numbers shown for a call: its title and initial, its state and line, when
 * it took place, where its turns start, how long it lasted, and whether an answer skips or a
 * summary is still to come. The functions take what they need as arguments, including the current
 * time, so the tests are plain tables of input and expected result with no clock or network. Many
 * rows lean on the default record's name, number, summary and end time.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "features/calls/domain/call_words.h"
#include "support/calls_backend.h"

namespace vemba {
namespace {

PhoneCall callWith(const Json& extra) { return PhoneCall::fromJson(CallsBackend::call(QStringLiteral("c1"), extra)); }

QDateTime berlin(int y, int m, int d, int h, int min) {
  return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone("Europe/Berlin"));
}

// Spaces and punctuation around the name are dropped and its first letter is raised, but the rest
// stays, so dr. rao!! becomes Dr. rao. With nothing left the number is the title. The initial is
// the first plain A to Z letter, hence M for both Émile and 42 Main St, or # if there is none.
TEST(CallWords, TitleAndInitial) {
  struct Case {
    const char* name;
    const char* title;
    const char* initial;
  };
  const Case cases[] = {
      {"  alex, ", "Alex", "A"},
      {" ,.;: !? ", "+91 98450 12345", "#"},
      {"", "+91 98450 12345", "#"},
      {"Dr. Rao", "Dr. Rao", "D"},
      {"dr. rao!!", "Dr. rao", "D"},
      {"Émile Zola", "Émile Zola", "M"},
      {"42 Main St", "42 Main St", "M"},
  };
  for (const Case& c : cases) {
    const PhoneCall call = callWith({{"callerName", c.name}});
    EXPECT_EQ(callTitle(call), QString::fromUtf8(c.title)) << c.name;
    EXPECT_EQ(callInitial(call), QString::fromUtf8(c.initial)) << c.name;
  }
  EXPECT_EQ(callInitial(callWith({{"callerName", ""}, {"to", "+1 (555) 010"}})), QStringLiteral("#"));
}

// The line is the summary once a call is over and the summary is not blank, and otherwise the
// state. The default record has a summary and an end time, so the rows for running calls clear the
// end but leave the summary in place to show that it is ignored.
TEST(CallWords, StateAndLineByPhase) {
  struct Case {
    Json extra;
    const char* state;
    const char* line;
  };
  const Case cases[] = {
      {{{"status", "queued"}, {"endedAt", nullptr}}, "Calling…", "Calling…"},
      {{{"status", "ringing"}, {"endedAt", nullptr}}, "Ringing…", "Ringing…"},
      {{{"status", "in-progress"}, {"endedAt", nullptr}, {"pendingQuestion", "Window seat?"}}, "Waiting on you", "Waiting on you"},
      {{{"status", "in-progress"}, {"endedAt", nullptr}}, "On the call", "On the call"},
      {{{"status", "completed"}}, "Call ended", "Booked a table for two at eight."},
      {{{"status", "completed"}, {"summary", "   "}}, "Call ended", "Call ended"},
      {{{"status", "busy"}}, "The line was busy", "Booked a table for two at eight."},
      {{{"status", "no-answer"}, {"summary", nullptr}}, "Didn't pick up", "Didn't pick up"},
      {{{"status", "failed"}, {"summary", nullptr}}, "Couldn't connect", "Couldn't connect"},
      {{{"status", "mystery"}}, "Call ended", "Booked a table for two at eight."},
      {{{"status", "mystery"}, {"endedAt", nullptr}}, "On the call", "On the call"},
  };
  for (const Case& c : cases) {
    const PhoneCall call = callWith(c.extra);
    EXPECT_EQ(callState(call), QString::fromUtf8(c.state)) << c.extra.dump();
    EXPECT_EQ(callLine(call), QString::fromUtf8(c.line)) << c.extra.dump() << " a running call's summary is not its line";
  }
}

// The tests run in Europe/Berlin, whose clocks went forward in the night of 29 to 30 March 2025.
TEST(CallWords, WhenCountsCalendarDaysInLocalTime) {
  struct Case {
    QDateTime time;
    QDateTime now;
    const char* label;
  };
  // Dates are compared, not hours: 23:59 on 28 March is barely more than 24 hours before 0:01 on
  // the 30th, yet it is two dates back and gets its date. The year appears only when it differs
  // from the current one, even four days later across New Year. A future day gets its plain date.
  const Case cases[] = {
      {berlin(2025, 5, 2, 9, 5), berlin(2025, 5, 2, 23, 0), "Today, 9:05"},
      {berlin(2025, 3, 29, 23, 59), berlin(2025, 3, 30, 23, 58), "Yesterday, 23:59"},
      {berlin(2025, 3, 28, 23, 59), berlin(2025, 3, 30, 0, 1), "28 Mar, 23:59"},
      {berlin(2025, 3, 7, 9, 5), berlin(2025, 5, 2, 12, 0), "7 Mar, 9:05"},
      {berlin(2024, 1, 1, 18, 40), berlin(2025, 5, 2, 12, 0), "1 Jan 2024, 18:40"},
      {berlin(2024, 12, 28, 18, 40), berlin(2025, 1, 1, 0, 5), "28 Dec 2024, 18:40"},
      {berlin(2025, 5, 3, 8, 0), berlin(2025, 5, 2, 12, 0), "3 May, 8:00"},
      // Given in UTC, shown in local time: 22:30 UTC is half past midnight in Berlin in summer.
      {QDateTime(QDate(2025, 6, 1), QTime(22, 30), Qt::UTC), berlin(2025, 6, 2, 9, 0), "Today, 0:30"},
  };
  for (const Case& c : cases) EXPECT_EQ(callWhen(c.time, c.now), QString::fromLatin1(c.label)) << c.label;
}

TEST(CallWords, TurnTimesAreTheTurnsOwnOrSpreadByTextLength) {
  auto turns = [](std::initializer_list<std::pair<int, std::optional<int>>> given) {
    QList<CallTurn> out;
    for (const auto& [length, at] : given) out.append(CallTurn{CallSpeaker::caller, QString(length, u'x'), at});
    return out;
  };
  struct Case {
    const char* what;
    QList<CallTurn> turns;
    std::optional<int> duration;
    QList<int> times;
  };
  // A turn starts at the share of the text that precedes it: with lengths 10, 30 and 60 over 100
  // seconds the starts are 0, 10 and 40. A single missing time discards the given ones, so the 90
  // in the second row becomes 40. Without any text or duration the starts are 0.
  const Case cases[] = {
      {"every turn timed", turns({{3, 0}, {3, 5}, {3, 12}}), 100, {0, 5, 12}},
      {"one without a time: all spread", turns({{10, 0}, {30, std::nullopt}, {60, 90}}), 100, {0, 10, 40}},
      {"spread by length", turns({{10, {}}, {30, {}}, {60, {}}}), 100, {0, 10, 40}},
      {"a zero total length", turns({{0, {}}, {0, {}}}), 100, {0, 0}},
      {"no duration", turns({{10, {}}, {30, {}}}), std::nullopt, {0, 0}},
      {"none", {}, 100, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(turnTimes(c.turns, c.duration), c.times) << c.what;
  // Lengths count UTF-16 units: "é" is one, an emoji two.
  const QList<CallTurn> wide{{CallSpeaker::vemba, QStringLiteral("😀"), {}}, {CallSpeaker::caller, QStringLiteral("é"), {}}};
  // Two of the three units precede the second turn, so it starts at 30 × 2 / 3 = 20; counting
  // characters would give 15.
  EXPECT_EQ(turnTimes(wide, 30), (QList<int>{0, 20}));
}

TEST(CallWords, CallLengths) {
  // Negative lengths are shown as zero. Minutes are padded to two digits only after an hour: 3723
  // is 3600 + 2 × 60 + 3, so 1:02:03.
  const std::pair<int, const char*> cases[] = {{-5, "0:00"}, {0, "0:00"}, {7, "0:07"},       {59, "0:59"},    {60, "1:00"},
                                               {750, "12:30"}, {3599, "59:59"}, {3600, "1:00:00"}, {3723, "1:02:03"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(formatCallLength(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(CallWords, SkipAnswers) {
  // The whole answer has to match, ignoring case, outer spaces and one final full stop. A second
  // full stop, an exclamation mark or a further word makes it an ordinary answer.
  const std::pair<const char*, bool> cases[] = {
      {"Skip", true},        {"no", true},          {"Not now.", true},   {"  LEAVE IT.  ", true}, {"cancel", true},
      {"Dismiss", true},     {"leave it!", false},  {"no thanks", false}, {"skip..", false},       {"Yes", false},
      {"", false},
  };
  for (const auto& [answer, skip] : cases) EXPECT_EQ(isSkipAnswer(QString::fromLatin1(answer)), skip) << answer;
}

TEST(CallWords, ASummaryIsAwaitedForThreeMinutesAfterTheEnd) {
  // Has to equal the default record's end time, because the rows count their seconds from here
  // while the function reads the end from the call.
  const QDateTime ended(QDate(2025, 5, 2), QTime(9, 6, 35), Qt::UTC);
  struct Case {
    const char* what;
    Json extra;
    int secondsLater;
    bool awaited;
  };
  // The limit itself is outside the wait: at exactly 180 seconds nothing is awaited any more. A
  // call without an end is not waited for, but a missed one is.
  const Case cases[] = {
      {"no summary yet", {{"summary", nullptr}}, 10, true},
      {"a blank summary", {{"summary", "  "}}, 10, true},
      {"a summary", {}, 10, false},
      {"three minutes on", {{"summary", nullptr}}, 180, false},
      {"a running call", {{"summary", nullptr}, {"status", "in-progress"}, {"endedAt", nullptr}}, 10, false},
      {"a missed call", {{"summary", nullptr}, {"status", "no-answer"}}, 10, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(awaitsSummary(callWith(c.extra), ended.addSecs(c.secondsLater)), c.awaited) << c.what;
}

}  // namespace
}  // namespace vemba
