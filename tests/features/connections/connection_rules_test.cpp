/*
 * Checks the rules for reaching a connection: which numbers are usable or equal, which one a
 * channel takes, when contact is blocked and what address opens the message or call. Sorting,
 * search, duplicates, draft checks and suggested routines are covered as well. The rules are plain
 * functions on connections and drafts, with the moment and time zone passed in, so no server or
 * fixture is needed. Most tests walk a table of cases and print the input when one doesn't match.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "features/connections/domain/connection_rules.h"

namespace vemba {
namespace {

// The id is the name in lower case, so person("A", ...) has the id "a", which the duplicates test
// relies on. The kind stays at its default, and a WhatsApp number left out counts as none.
Connection person(const QString& name, const QString& phone, const QString& whatsapp = {}) {
  Connection c;
  c.id = name.toLower();
  c.draft.name = name;
  c.draft.phone = phone;
  c.draft.whatsapp = whatsapp;
  return c;
}

TEST(ConnectionRules, Reachability) {
  struct Case {
    const char* number;
    bool reachable;
    bool countryCode;
  };
  // Blanks, dashes and brackets don't count, and seven to fifteen digits are allowed: "123 4567"
  // is the shortest that passes. A leading 00 says the same as a plus.
  const Case cases[] = {
      {"+91 (984) 501-2345", true, true},
      {"  +91 98450 12345  ", true, true},
      {"0091 98450 12345", true, true},
      {"98450 12345", true, false},
      {"098450 12345", true, false},
      {"123 4567", true, false},
      {"123456", false, false},            // six digits
      {"1234567890123456", false, false},  // sixteen
      {"++91 98450 12345", false, true},
      {"+91 98450 1234x", false, true},
      {"", false, false},
      {"   ", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reachable(c.number), c.reachable) << c.number;
    // The country code is only checked together with reachability. For an unreachable number both
    // sides are false, so the rows with "++91" and the trailing x fix nothing about hasCountryCode
    // itself.
    EXPECT_EQ(hasCountryCode(c.number) && reachable(c.number), c.reachable && c.countryCode) << c.number;
  }
}

TEST(ConnectionRules, SameNumber) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Leading zeros go first, then the shorter number must equal the longer one or be its ending
  // with at least ten digits. 098450 12345 becomes 9845012345, which ends 919845012345. Nothing
  // but zeros leaves no digits, and that matches nothing. In the last row the final ten digits
  // agree, but 14155550100 as a whole is not the end of 444155550100.
  const Case cases[] = {
      {"+91 98450 12345", "098450 12345", true},  // 10-digit suffix once the zero is gone
      {"000 123 4567", "123 4567", true},         // equal without the zeros
      {"91 234 5678", "234 5678", false},         // a 7-digit suffix is too short
      {"", "123 4567", false},
      {"000", "0", false},
      {"+1 415 555 0100", "+44 415 555 0100", false},
  };
  for (const Case& c : cases) {
    // Checked both ways round, because the answer must not depend on which number is the longer
    // one.
    EXPECT_EQ(sameNumber(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(sameNumber(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

TEST(ConnectionRules, NumberForTreatsABlankWhatsAppNumberAsNone) {
  struct Case {
    const char* phone;
    const char* whatsapp;
    ConnectionChannel channel;
    const char* number;
  };
  // WhatsApp prefers its own number and the other channels prefer the phone. Each falls back to
  // the other number when its own is blank, so a call can still go to a WhatsApp number.
  const Case cases[] = {
      {"+91 1111 1111", "+91 2222 2222", ConnectionChannel::whatsapp, "+91 2222 2222"},
      {"+91 1111 1111", "+91 2222 2222", ConnectionChannel::sms, "+91 1111 1111"},
      {"+91 1111 1111", "   ", ConnectionChannel::whatsapp, "+91 1111 1111"},
      {"", "+91 2222 2222", ConnectionChannel::call, "+91 2222 2222"},
      {"  ", "+91 2222 2222", ConnectionChannel::call, "+91 2222 2222"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(numberFor(person("A", c.phone, c.whatsapp), c.channel), c.number) << c.phone << "|" << c.whatsapp;
}

TEST(ConnectionRules, QuietHoursAcrossMidnightInTheUsersZone) {
  const QTimeZone kolkata("Asia/Kolkata");  // UTC+5:30, no daylight saving
  // The start is later than the end, so the span runs over midnight: from 22:00 on, or before
  // 07:00.
  ConnectionDraft night;
  night.quietStart = "22:00";
  night.quietEnd = "07:00";
  ConnectionDraft lunch;
  lunch.quietStart = "13:00";
  lunch.quietEnd = "14:00";
  // Equal times make an empty span, not a whole day.
  ConnectionDraft same;
  same.quietStart = same.quietEnd = "13:00";
  auto with = [](const char* start, const char* end) {
    ConnectionDraft d;
    d.quietStart = start;
    d.quietEnd = end;
    return d;
  };
  struct Case {
    ConnectionDraft draft;
    const char* localTime;
    bool quiet;
  };
  // The start belongs to the quiet hours and the end doesn't: 22:00 is quiet, 07:00 is not. "7:00"
  // lacks a digit and so switches quiet hours off, even at noon. Times past the clock are still
  // compared as written: 07:30 comes before 07:60 and is quiet, while 23:30 comes before a start
  // of 24:00 and is not.
  const Case cases[] = {
      {night, "23:30", true},  {night, "06:59", true},  {night, "07:00", false}, {night, "21:59", false},
      {night, "22:00", true},  {night, "00:00", true},  {lunch, "13:00", true},  {lunch, "14:00", false},
      {lunch, "12:59", false}, {same, "13:00", false},  {with("7:00", "22:00"), "12:00", false},
      // Two digits, a colon and two digits count as written, past the clock's own range too.
      {with("24:00", "07:00"), "23:30", false},         {with("22:00", "25:99"), "23:30", true},
      {with("22:00", "24:00"), "23:59", true},          {with("22:00", "07:60"), "07:30", true},
      // Any other text is no quiet hours at all.
      {with(" 22:00", "07:00"), "23:30", false},
      {with("", "07:00"), "06:00", false},
  };
  for (const Case& c : cases) {
    const QTime local = QTime::fromString(c.localTime, "HH:mm");
    // The same instant given in UTC: only its time in the user's zone counts.
    const QDateTime moment = QDateTime(QDate(2026, 3, 1), local, kolkata).toUTC();
    // 23:30 in Kolkata is 18:00 in UTC. Reading the hour without converting it would miss the
    // night span.
    EXPECT_EQ(inQuietHours(c.draft, moment, kolkata), c.quiet)
        << c.draft.quietStart.toStdString() << "-" << c.draft.quietEnd.toStdString() << " at " << c.localTime;
  }
}

TEST(ConnectionRules, ContactBlockFirstMatchWins) {
  const QTimeZone utc = QTimeZone::utc();
  const QDateTime lateEvening(QDate(2026, 3, 1), QTime(23, 15), utc);
  // Exactly the end of the quiet hours set below, so this moment is already free.
  const QDateTime morning(QDate(2026, 3, 1), QTime(7, 0), utc);
  Connection c = person("Ravona", "+91 98450 12345");
  c.draft.quietStart = "22:00";
  c.draft.quietEnd = "07:00";
  // The escape for the dash takes exactly four hex digits, so the 07 after it stays part of the
  // time.
  EXPECT_EQ(contactBlock(c, lateEvening, utc), QString("It's Ravona's quiet hours (22:00\u201307:00). Try again later."));
  EXPECT_EQ(contactBlock(c, morning, utc), std::nullopt);
  c.draft.optedOut = true;
  // 07:00 was free a moment ago: opting out blocks contact outside quiet hours too.
  EXPECT_EQ(contactBlock(c, morning, utc), QString("Ravona has opted out. Vemba won't open a message or call."));
  c.disconnected = true;
  // Quiet hours, opting out and the disconnection all apply at this moment, so the answer shows
  // that the disconnection is named first.
  EXPECT_EQ(contactBlock(c, lateEvening, utc), QString("Ravona is disconnected. Reconnect them first."));
}

TEST(ConnectionRules, HandoffAddresses) {
  struct Case {
    const char* phone;
    const char* whatsapp;
    ConnectionChannel channel;
    const char* message;
    // The code to put before a national number, with or without its plus. Empty means that none is
    // known.
    const char* countryCode;
    const char* address;  // empty: none
  };
  // The message is trimmed, and left out of the address when nothing remains. SMS writes a blank
  // as %20 and WhatsApp as a plus sign, while a call ignores the words. WhatsApp addresses carry
  // digits only, so 098450 12345 with +91 loses its zero and becomes 919845012345. A WhatsApp
  // number with too few digits gives no address at all, even when the phone number would do.
  const Case cases[] = {
      {"+91 98450-12345", "", ConnectionChannel::sms, "  Hi there ", "", "sms:+919845012345?body=Hi%20there"},
      {"+91 98450-12345", "", ConnectionChannel::sms, "   ", "", "sms:+919845012345"},
      {"+91 98450-12345", "", ConnectionChannel::sms, "a&b=c?", "", "sms:+919845012345?body=a%26b%3Dc%3F"},
      {"+91 98450-12345", "", ConnectionChannel::call, "ignored words", "", "tel:+919845012345"},
      {"98450 12345", "", ConnectionChannel::call, "", "", "tel:9845012345"},
      {"+91 98450-12345", "", ConnectionChannel::whatsapp, "Hi there", "", "https://wa.me/919845012345?text=Hi+there"},
      {"+91 98450-12345", "+44 7700 900123", ConnectionChannel::whatsapp, "", "", "https://wa.me/447700900123"},
      {"0091 98450 12345", "", ConnectionChannel::whatsapp, "", "", "https://wa.me/919845012345"},
      // A national number is never sent as if its first digits were a country code.
      {"98450 12345", "", ConnectionChannel::whatsapp, "Hi", "", ""},
      {"098450 12345", "", ConnectionChannel::whatsapp, "Hi", "+91", "https://wa.me/919845012345?text=Hi"},
      {"98450 12345", "", ConnectionChannel::whatsapp, "", "91", "https://wa.me/919845012345"},
      {"98450 12345", "", ConnectionChannel::whatsapp, "", "+9a", ""},
      {"+91 98450 12345", "123456", ConnectionChannel::whatsapp, "Hi", "", ""},  // six digits
      {"", "", ConnectionChannel::sms, "Hi", "", ""},
  };
  for (const Case& c : cases) {
    auto uri = handoffUri(person("A", c.phone, c.whatsapp), c.channel, c.message, c.countryCode);
    // No address becomes an empty text, which equals the "" in the table. The full encoding keeps
    // escapes such as %26 visible in the comparison.
    const QString got = uri ? uri->toString(QUrl::FullyEncoded) : QString();
    EXPECT_EQ(got, QString(c.address)) << c.phone << " " << c.whatsapp << " " << c.message;
  }
  // Only WhatsApp needs the country code. A text message can go to a national number as it stands.
  EXPECT_TRUE(needsCountryCode(person("A", "98450 12345"), ConnectionChannel::whatsapp));
  EXPECT_FALSE(needsCountryCode(person("A", "98450 12345"), ConnectionChannel::sms));
  EXPECT_FALSE(needsCountryCode(person("A", "+91 98450 12345"), ConnectionChannel::whatsapp));
}

TEST(ConnectionRules, SortingByRecentAndFrequent) {
  const QDateTime base(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
  // Without hours the contact has never been reached, and its date stays unset.
  auto make = [&](const char* name, std::optional<int> hoursAgo, int count) {
    Connection c = person(name, "+91 1234 5678");
    if (hoursAgo) c.lastContactedAt = base.addSecs(-3600 * *hoursAgo);
    c.contactCount = count;
    return c;
  };
  const QList<Connection> input{make("zed", std::nullopt, 3), make("Bea", 5, 3), make("amy", 5, 5),
                                make("Cal", 1, 0), make("al", std::nullopt, 0)};
  auto names = [](const QList<Connection>& list) {
    QStringList out;
    for (const Connection& c : list) out.append(c.draft.name);
    return out;
  };
  // Cal was reached an hour ago, and amy and Bea tie at five hours and go by name, ignoring case.
  // Those never reached come last, also by name: al stands before zed although zed has the higher
  // count.
  EXPECT_EQ(names(sortConnections(input, ConnectionSort::recent)), (QStringList{"Cal", "amy", "Bea", "al", "zed"}));
  // The higher count comes first, and equal counts go by the latest contact. Cal and al both have
  // 0, and Cal leads because al was never reached; by name alone al would come first.
  EXPECT_EQ(names(sortConnections(input, ConnectionSort::frequent)), (QStringList{"amy", "Bea", "zed", "Cal", "al"}));
  // Names that differ only in case compare equal: the input order stays.
  const QList<Connection> cased{make("ana", std::nullopt, 0), make("ANA", std::nullopt, 0)};
  // This holds only while the sort is stable.
  EXPECT_EQ(names(sortConnections(cased, ConnectionSort::recent)), (QStringList{"ana", "ANA"}));
}

TEST(ConnectionRules, Search) {
  Connection cook = person("Ravona", "+91 98450 12345");
  cook.draft.role = "Cook";
  cook.draft.category = "Household Staff";
  struct Case {
    const char* query;
    bool matches;
  };
  // A blank query matches everyone. Words may come from different fields, as "ravona cook" takes
  // one from the name and one from the role. Digits need at least three to count, so "98" finds
  // nothing and "984" does. "+92 984" becomes 92984, which is not in 919845012345.
  const Case cases[] = {
      {"", true},         {"  ", true},        {"cook", true},     {"HOUSEHOLD", true}, {"ravona cook", true},
      {"98", false},      {"984", true},       {"+91 984", true},  {"+92 984", false},  {"12345", true},
      {"driver", false},
  };
  for (const Case& c : cases) EXPECT_EQ(matchesQuery(cook, c.query), c.matches) << c.query;
}

TEST(ConnectionRules, Duplicates) {
  // B has its number only under WhatsApp, so a draft's phone must be compared with both numbers of
  // a connection.
  const QList<Connection> all{person("A", "+91 98450 12345"), person("B", "", "098450 12345"),
                              person("C", "+1 415 555 0100")};
  auto ids = [](const QList<Connection>& list) {
    QStringList out;
    for (const Connection& c : list) out.append(c.id);
    return out;
  };
  ConnectionDraft draft;
  draft.phone = "9845012345";
  EXPECT_EQ(ids(duplicatesOf(draft, all, std::nullopt)), (QStringList{"a", "b"}));
  // The given id is left out, so a connection being edited is not reported as its own duplicate.
  EXPECT_EQ(ids(duplicatesOf(draft, all, QString("a"))), (QStringList{"b"}));
  // Blank numbers must match nothing. Otherwise the draft would be a duplicate of B, whose phone
  // is empty.
  draft.phone = "  ";
  draft.whatsapp = "";
  EXPECT_TRUE(duplicatesOf(draft, all, std::nullopt).isEmpty());
  // The draft's WhatsApp number is found in C's phone: its ten digits are the end of 14155550100.
  draft.whatsapp = "415 555 0100";
  EXPECT_EQ(ids(duplicatesOf(draft, all, std::nullopt)), (QStringList{"c"}));
}

TEST(ConnectionRules, DraftProblems) {
  auto draft = [](const char* name, const char* phone, const char* whatsapp, const char* start = "",
                  const char* end = "") {
    ConnectionDraft d;
    d.name = name;
    d.phone = phone;
    d.whatsapp = whatsapp;
    d.quietStart = start;
    d.quietEnd = end;
    return d;
  };
  struct Case {
    ConnectionDraft draft;
    std::optional<QString> problem;
  };
  // Only the first problem is reported: the first row has a blank name and two bad numbers, and
  // the name wins. One good number doesn't excuse a bad one beside it, though a blank one is fine.
  // Quiet hours need both times or neither, and 24:00 passes here just as it does in the quiet
  // hours rule.
  const Case cases[] = {
      {draft("  ", "12", "x"), ConnectionTexts::addName},
      {draft("Ravona", "12345", "+91 98450 12345"), ConnectionTexts::checkNumber},
      // A national number is a number: only the pattern and 7 to 15 digits are checked.
      {draft("Ravona", "98450 12345", ""), std::nullopt},
      {draft("Ravona", "", "098450 12345"), std::nullopt},
      {draft("Ravona", "98450 12345", "1234567890123456"), ConnectionTexts::checkNumber},
      {draft("Ravona", "", ""), ConnectionTexts::addNumber},
      {draft("Ravona", "   ", " "), ConnectionTexts::addNumber},
      {draft("Ravona", "+91 98450 12345", "", "22:00", ""), ConnectionTexts::quietNeedsBoth},
      {draft("Ravona", "+91 98450 12345", "", "24:00", "07:00"), std::nullopt},
      {draft("Ravona", "+91 98450 12345", "", "22:00", "07:00"), std::nullopt},
      {draft("Ravona", "", "0091 98450 12345"), std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(draftProblem(c.draft), c.problem) << c.draft.name.toStdString() << " " << c.draft.phone.toStdString();
}

TEST(ConnectionRules, SuggestedRoutines) {
  struct Case {
    const char* name;
    const char* role;
    const char* routine;
    QSet<int> days;
    int hour;
    int minute;
  };
  // Both name and role can decide: Yoga House has no role and is known by its name. A word also
  // counts inside a longer one, since Sam's role holds "driver" only within "screwdriver" and
  // still gives pickups. A dentist fits none of the special routines and gets the general check-in
  // on one day.
  const Case cases[] = {
      {"Ravona", "Personal chef", "Meal plan with Ravona", {1, 2, 3, 4, 5, 6, 7}, 8, 0},
      {"Yoga House", "", "Book classes at Yoga House", {7}, 18, 0},
      {"Sam", "screwdriver supplier", "Pickups with Sam", {1, 2, 3, 4, 5}, 7, 30},
      {"Meena", "House help", "Household tasks with Meena", {1, 2, 3, 4, 5, 6, 7}, 9, 0},
      {"Dr Rao", "Dentist", "Check in with Dr Rao", {1}, 10, 0},
  };
  for (const Case& c : cases) {
    Connection conn = person(c.name, "+91 98450 12345");
    conn.draft.role = c.role;
    const RoutineSuggestion s = suggestedRoutine(conn);
    EXPECT_EQ(s.name, QString(c.routine));
    EXPECT_EQ(s.days, c.days) << c.name;
    // Hour and minute are compared as one number, so 7:30 is 450. Two different times can't give
    // the same sum, because the minutes stay below 60.
    EXPECT_EQ(s.hour * 60 + s.minute, c.hour * 60 + c.minute) << c.name;
    // The wording of the instruction is left open; it only has to name the connection.
    EXPECT_TRUE(s.instruction.contains(c.name)) << s.instruction.toStdString();
  }
}

}  // namespace
}  // namespace vemba
