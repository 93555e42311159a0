/*
 * Checks the wording and rules behind call forwarding and call lookup by running small tables of
 * input through plain functions and comparing exact results. Most tests go straight from a literal
 * to a function and need no container or event loop. The record tests start from JSON, and the
 * search tests build their calls the same way through callWith, so they also rest on how PhoneCall
 * parses. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "core/network/api_exception.h"
#include "features/calls/domain/call_lookup.h"
#include "features/calls/domain/forward_codes.h"
#include "features/calls/domain/forward_setup.h"
#include "features/calls/presentation/forward_views.h"
#include "features/calls/pages/greeting_preview.h"
#include "features/tasks/domain/task_texts.h"
#include "support/calls_backend.h"
#include "support/fake_clock.h"

namespace vemba {
namespace {

// The country code gives way to a leading 0, so +91 80 4718 2290 becomes 08047182290, while a line
// without a plus just loses its spaces and hyphens. A ring time that is refused falls back to 20
// instead of failing. Being between 5 and 30 is not enough: 7 also becomes 20, while 5, 25 and 30
// are kept.
TEST(ForwardCodes, BuildTheOnCodeFromTheLineAndTheRingTime) {
  struct Case {
    const char* line;
    std::optional<int> ring;
    const char* on;
  };
  const Case cases[] = {
      {"+91 80 4718 2290", 25, "**61*08047182290**25#"},
      {"+91 80 4718 2290", 7, "**61*08047182290**20#"},
      {"+91 80 4718 2290", std::nullopt, "**61*08047182290**20#"},
      {"+91 80 4718 2290", 35, "**61*08047182290**20#"},
      {"+91 80 4718 2290", 0, "**61*08047182290**20#"},
      {"+91 80 4718 2290", 5, "**61*08047182290**5#"},
      {"80 471-822", 30, "**61*080471822**30#"},
  };
  for (const Case& c : cases) {
    const ForwardCodes codes = forwardCodes(QString::fromUtf8(c.line), c.ring);
    // The -1 appears in the failure message alone and tells a missing ring time apart from the
    // real case of 0.
    EXPECT_EQ(codes.on, QString::fromUtf8(c.on)) << c.line << " " << c.ring.value_or(-1);
    // The codes for turning off and checking stay the same whatever line or ring time went in.
    EXPECT_EQ(codes.off, QStringLiteral("##002#"));
    EXPECT_EQ(codes.check, QStringLiteral("*#61#"));
  }
  // Spaces and hyphens go, but the stars and hashes must survive because they are part of the
  // code. A code that is already plain comes back unchanged.
  EXPECT_EQ(plainCode(QStringLiteral("**61* 080 4718-2290 **20#")), QStringLiteral("**61*08047182290**20#"));
  EXPECT_EQ(plainCode(QStringLiteral("##002#")), QStringLiteral("##002#"));
}

// Ten digits come back bare, and an eleventh in front is dropped if it is 0 but refused if it is
// 1. Twelve digits starting with 91 gain a plus. With a plus already there, seven digits are too
// few, fifteen are accepted and sixteen are too many.
TEST(ForwardCodes, DialableNumbers) {
  struct Case {
    const char* typed;
    // No value means the typed text must be refused, which differs from returning an empty string.
    std::optional<const char*> number;
  };
  const Case cases[] = {
      {"98765 43210", "9876543210"},
      {" 09876543210 ", "9876543210"},
      {"91 98765 43210", "+919876543210"},
      {"+91 98765 43210", "+919876543210"},
      {"+1234567", std::nullopt},
      {"+123456789012345", "+123456789012345"},
      {"+1234567890123456", std::nullopt},
      {"987654321", std::nullopt},
      {"19876543210", std::nullopt},
      {"abcdefghij", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<QString> got = dialable(QString::fromUtf8(c.typed));
    // Both sides are optionals, so one comparison covers a wrong number, an unexpected refusal and
    // an unexpected acceptance.
    EXPECT_EQ(got, c.number ? std::optional<QString>(QString::fromUtf8(*c.number)) : std::nullopt) << c.typed;
  }
}

// The status decides whose words are shown. For 409 and 400 a fixed sentence replaces the server's
// message, while the 503 lets that message through.
TEST(ForwardCodes, RefusedSavesSayWhy) {
  EXPECT_EQ(forwardNumberError(std::make_exception_ptr(ApiException(QStringLiteral("taken"), 409))),
            QStringLiteral("That number is already set up on another Vemba account."));
  EXPECT_EQ(forwardNumberError(std::make_exception_ptr(ApiException(QStringLiteral("bad"), 400))),
            QStringLiteral("That number doesn't look right."));
  EXPECT_EQ(forwardNumberError(std::make_exception_ptr(ApiException(QStringLiteral("The line is down."), 503))),
            QStringLiteral("The line is down."));
  // An exception that is not an ApiException gets the general line, so its internal text "x" does
  // not reach the user.
  EXPECT_EQ(forwardNumberError(std::make_exception_ptr(std::runtime_error("x"))), QStringLiteral("Something went wrong. Try again."));
}

// A field of the wrong kind reads as absent and does not make the whole record fail, so one bad
// value cannot hide the rest of the set-up.
TEST(ForwardSetupRecord, ReadsLeniently) {
  struct Case {
    Json json;
    std::optional<int> ring;
    bool answered;
  };
  // Fractions are cut towards zero: -12.9 gives -12, where rounding down would give -13. A number
  // too large for an int, such as 1e300, counts as absent. For lastAnswered the value must be an
  // object, and even an empty one counts as an answered call.
  const Case cases[] = {
      {{{"ringSeconds", 12.9}}, 12, false},
      {{{"ringSeconds", -12.9}}, -12, false},
      {{{"ringSeconds", "25"}}, std::nullopt, false},
      {{{"ringSeconds", 1e300}}, std::nullopt, false},
      {{{"lastAnswered", "yesterday"}}, std::nullopt, false},
      {{{"lastAnswered", Json::array({1})}}, std::nullopt, false},
      {{{"lastAnswered", Json::object()}}, std::nullopt, true},
  };
  for (const Case& c : cases) {
    const ForwardSetup s = ForwardSetup::fromJson(c.json);
    EXPECT_EQ(s.ringSeconds, c.ring) << c.json.dump();
    EXPECT_EQ(s.lastAnswered.has_value(), c.answered) << c.json.dump();
  }
  const ForwardSetup empty = ForwardSetup::fromJson(Json{{"lastAnswered", Json::object()}});
  // Without a time the call is placed at the epoch, so code that shows it must expect 0 here and
  // not a missing value.
  EXPECT_EQ(empty.lastAnswered->at.toMSecsSinceEpoch(), 0);
  EXPECT_FALSE(empty.lastAnswered->caller);

  const ForwardSetup full = ForwardSetup::fromJson(
      Json{{"phone", " "}, {"line", "+91 80 4718 2290"}, {"suggested", "9876543210"},
           {"lastAnswered", {{"at", "2025-05-02T09:01:40Z"}, {"caller", "Ravi"}}}, {"ringSeconds", 25}});
  // A phone made of blanks is read as no phone.
  EXPECT_FALSE(full.phone);
  EXPECT_EQ(full.lastAnswered->caller, QStringLiteral("Ravi"));
  // withPhone returns a new record. Saving a number drops the suggestion, since there is nothing
  // left to suggest, and the other fields must be carried over.
  const ForwardSetup saved = full.withPhone(QStringLiteral("+919876543210"));
  EXPECT_EQ(saved.phone, QStringLiteral("+919876543210"));
  EXPECT_FALSE(saved.suggested);
  EXPECT_EQ(saved.line, full.line);
  EXPECT_EQ(saved.lastAnswered, full.lastAnswered);
  EXPECT_EQ(saved.ringSeconds, 25);
}

PhoneCall callWith(const QString& id, const Json& extra) { return PhoneCall::fromJson(CallsBackend::call(id, extra)); }

// The query is compared without case or outer spaces against the name, note and summary, and its
// digits against the digits of the number. Two digits are too few for the number: "98" finds the
// note's text but not +91 98765 43210, while "987" does find it. "(80) 40" is reduced to 8040,
// which sits inside 918040001234. An empty query matches each call.
TEST(CallSearch, MatchesTextThenDigits) {
  const QList<PhoneCall> calls{
      callWith("cook", {{"callerName", "Velisa the Cook"}, {"to", "+91 (80) 4000-1234"}, {"summary", nullptr}, {"note", nullptr}}),
      callWith("note", {{"callerName", "Dr. Rao"}, {"note", "Ask about the +91 98 plan"}, {"to", "080 5555 0000"}}),
      callWith("digits", {{"callerName", "Plumber"}, {"to", "+91 98765 43210"}, {"summary", "Comes at five."}}),
  };
  struct Case {
    const char* query;
    QStringList ids;
  };
  const Case cases[] = {
      {"  COOK ", {"cook"}},
      {"", {"cook", "note", "digits"}},
      {"98", {"note"}},
      {"987", {"digits"}},
      {"(80) 40", {"cook"}},
      {"+91 98", {"note", "digits"}},
      {"five", {"digits"}},
      {"nobody", {}},
  };
  for (const Case& c : cases) {
    // Ids are gathered in list order, so the comparison also fails on an extra match.
    QStringList got;
    for (const PhoneCall& call : calls)
      if (callMatches(call, QString::fromUtf8(c.query))) got << call.id;
    EXPECT_EQ(got, c.ids) << c.query;
  }
}

// The call wanted is the one in the same conversation that started last, but not after the
// message.
TEST(CallSearch, TheOutcomeMessagesCall) {
  auto at = [](int minute, int second = 0) { return QDateTime(QDate(2025, 5, 2), QTime(9, minute, second), Qt::UTC); };
  auto started = [&](const char* id, const char* chat, int minute, int second = 0) {
    return callWith(id, {{"conversationId", chat}, {"startedAt", at(minute, second).toString(Qt::ISODate).toStdString()}});
  };
  // The calls are out of time order, so picking by place in the list would fail. "latest" and
  // "tie" start at the same moment.
  const QList<PhoneCall> calls{started("later", "c1", 10, 1), started("early", "c1", 2), started("latest", "c1", 8),
                               started("tie", "c1", 8), started("other", "c2", 9)};
  // At 9:10:00 the call from 9:10:01 is still ahead, which leaves the two from 9:08, and the first
  // in the list wins. One second later the start equals the message time and counts.
  EXPECT_EQ(callForOutcome(calls, "c1", at(10))->id, QStringLiteral("latest"));
  EXPECT_EQ(callForOutcome(calls, "c1", at(10, 1))->id, QStringLiteral("later"));
  EXPECT_EQ(callForOutcome(calls, "c1", at(5))->id, QStringLiteral("early"));
  EXPECT_FALSE(callForOutcome(calls, "c1", at(1)));
  EXPECT_EQ(callForOutcome(calls, "c2", at(30))->id, QStringLiteral("other"));
  EXPECT_FALSE(callForOutcome(calls, "c3", at(30)));
}

// The title has to carry the words, with a capital C; the same words in the text do not make up
// for a missing title. A text that passes on a message is turned down even under a fitting title.
TEST(CallSearch, WhichMessagesReportACall) {
  struct Case {
    std::optional<QString> title;
    const char* text;
    bool outcome;
  };
  const Case cases[] = {
      {QStringLiteral("Call with Ravi"), "They confirmed eight.", true},
      {QStringLiteral("Call with Ravi"), "Message from Ravi: call me back", false},
      {std::nullopt, "Call with Ravi", false},
      {QStringLiteral("call with Ravi"), "They confirmed eight.", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isCallOutcome(c.title, QString::fromUtf8(c.text)), c.outcome) << c.text;
}

TEST(ForwardWords, StatusConfirmationAndKeypad) {
  FakeClock clock;
  const QDateTime now = clock.now();
  // Both calls lie 300 seconds before the fake now, which the texts below show as 5m ago.
  const AnsweredCall ravi{now.addSecs(-300), QStringLiteral("Ravi")};
  const AnsweredCall anonymous{now.addSecs(-300), std::nullopt};
  // Off wins over an earlier answered call. "Working" needs both the switch on and a call that was
  // picked up; on without one is just "On".
  EXPECT_EQ(ForwardStatus::title(false, ravi), QStringLiteral("Off"));
  EXPECT_EQ(ForwardStatus::text(false, ravi), QStringLiteral("Calls you miss ring out as usual."));
  EXPECT_EQ(ForwardStatus::title(true, std::nullopt), QStringLiteral("On"));
  EXPECT_EQ(ForwardStatus::text(true, std::nullopt),
            QStringLiteral("Vemba answers the calls you don't pick up. Try it: ask someone to call you and let it ring."));
  EXPECT_EQ(ForwardStatus::title(true, ravi), QStringLiteral("Working"));
  EXPECT_EQ(ForwardStatus::text(true, ravi), QStringLiteral("Vemba last picked up Ravi for you, 5m ago."));
  EXPECT_EQ(ForwardStatus::text(true, anonymous), QStringLiteral("Vemba last picked up a call for you, 5m ago."));

  // Both calls pass 25 seconds, but the number belongs in the text for turning on alone.
  EXPECT_EQ(ForwardConfirm::text(true, true, 25),
            QStringLiteral("Paste the code into the keypad and call. When it says the setting was registered, tap Yes. The "
                           "phone then rings for 25 seconds before Vemba picks up."));
  EXPECT_EQ(ForwardConfirm::text(false, false, 25),
            QStringLiteral("When it says the settings were erased (one line or several), tap Yes."));

  EXPECT_EQ(KeypadCode::lines(true, 15, true),
            (QStringList{"Tap Call on the sheet. The phone rings for 15 seconds, then Vemba picks up.",
                         "Tap Call on the sheet that opened.", "If it is empty, paste this code into the keypad and call."}));
  // A ring time is passed here too, so that the checks below can prove it is left out.
  const QStringList off = KeypadCode::lines(false, 15, false);
  EXPECT_EQ(off, (QStringList{"Lines that say the setting was erased mean it is off.", "1. Open the Phone app and go to Keypad",
                              "2. Touch and hold the space above the numbers, then tap Paste",
                              "3. Tap call, then come back when it says it's off"}));
  EXPECT_FALSE(off.join(' ').contains("15")) << "turning off names no ring time";
  EXPECT_FALSE(off.join(' ').contains("sheet"));
}

// Outer and repeated spaces do not count, so "  Asha   Rao " gives Asha. With no name left the
// greeting says "your friend" and also drops its second sentence, which would need the name again.
TEST(ForwardWords, GreetingUsesTheFirstWordOfTheName) {
  struct Case {
    const char* name;
    const char* greeting;
  };
  const Case cases[] = {
      {"  Asha   Rao ", "“Hi, this is Asha's Vemba assistant. Asha can't pick up right now…”"},
      {"   ", "“Hi, this is your friend's Vemba assistant…”"},
      {"", "“Hi, this is your friend's Vemba assistant…”"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GreetingPreview::greeting(GreetingPreview::firstName(QString::fromUtf8(c.name))), QString::fromUtf8(c.greeting))
        << c.name;
}

}  // namespace
}  // namespace vemba
