/*
 * Holds the decisions about reaching a connection: whether a number is usable, which number a
 * channel takes, whether contact is blocked now, and which address opens the message or call. The
 * functions keep no state between calls; the caller passes in the moment and time zone. Most
 * number rules first reduce text to its digits, so spacing and punctuation do not affect
 * comparisons. The same helpers serve list sorting, search, duplicate detection and the check
 * before saving, so a change to digit handling reaches all of these.
 */
#include "features/connections/domain/connection_rules.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

namespace vemba {

QString sortLabel(ConnectionSort sort) {
  return sort == ConnectionSort::frequent ? QStringLiteral("Frequently used") : QStringLiteral("Recently contacted");
}

// Accepts ASCII digits only. QChar::isDigit would also let through digits of other scripts, which
// the number pattern refuses.
QString digitsOf(const QString& text) {
  QString out;
  for (QChar c : text)
    if (c >= u'0' && c <= u'9') out.append(c);
  return out;
}

namespace {

// Checks the characters alone: "()" passes, which is why reachable also counts digits. The plus is
// allowed only in front, and handoffUri relies on that.
bool fitsNumberPattern(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(R"(^\+?[0-9\s().-]+$)"));
  return pattern.match(text.trimmed()).hasMatch();
}

QString withoutLeadingZeros(const QString& digits) {
  qsizetype i = 0;
  while (i < digits.size() && digits[i] == u'0') ++i;
  return digits.mid(i);
}

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

QString lowerName(const Connection& c) { return c.draft.name.toLower(); }

// Sort order with the newest contact first, connections never contacted last, and ties by
// lower-cased name. Two equal entries must compare false both ways, as std::stable_sort requires.
bool recentBefore(const Connection& a, const Connection& b) {
  if (a.lastContactedAt && b.lastContactedAt) {
    if (*a.lastContactedAt != *b.lastContactedAt) return *a.lastContactedAt > *b.lastContactedAt;
    return lowerName(a) < lowerName(b);
  }
  // Exactly one has a date here, and the one that has it goes first.
  if (a.lastContactedAt.has_value() != b.lastContactedAt.has_value()) return a.lastContactedAt.has_value();
  return lowerName(a) < lowerName(b);
}

}  // namespace

bool reachable(const QString& text) {
  if (!fitsNumberPattern(text)) return false;
  const qsizetype digits = digitsOf(text).size();
  return digits >= 7 && digits <= 15;
}

// The "00" is looked for among the digits, so "(00) 91" counts as well. A single trunk zero, as in
// "098450", does not.
bool hasCountryCode(const QString& text) {
  const QString t = text.trimmed();
  return t.startsWith(u'+') || digitsOf(t).startsWith(QStringLiteral("00"));
}

std::optional<QString> internationalDigits(const QString& text) {
  if (!hasCountryCode(text)) return std::nullopt;
  const QString t = text.trimmed();
  const QString digits = digitsOf(t);
  // A plus is not a digit and is already gone, while the "00" prefix is two digits that still have
  // to be cut.
  return t.startsWith(u'+') ? digits : digits.mid(2);
}

QString numberFor(const Connection& connection, ConnectionChannel channel) {
  if (channel == ConnectionChannel::whatsapp && !isBlank(connection.draft.whatsapp)) return connection.draft.whatsapp;
  return connection.number();
}

// "+91 98450 12345" gives 919845012345 and "098450 12345" gives 9845012345; the longer ends with
// those 10 digits, so they are the same line.
bool sameNumber(const QString& a, const QString& b) {
  const QString x = withoutLeadingZeros(digitsOf(a));
  const QString y = withoutLeadingZeros(digitsOf(b));
  // Without this, two blank numbers would be equal and contacts lacking a number would all look
  // like duplicates.
  if (x.isEmpty() || y.isEmpty()) return false;
  if (x == y) return true;
  const QString& shorter = x.size() < y.size() ? x : y;
  const QString& longer = x.size() < y.size() ? y : x;
  // The minimum of 8 keeps a short number from matching every long one that happens to share its
  // ending.
  return shorter.size() >= 8 && longer.endsWith(shorter);
}

std::optional<int> quietMinutes(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(R"(^([0-9]{2}):([0-9]{2})$)"));
  const auto match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  // As written: "24:00" is the end of the day, 1,440.
  return match.captured(1).toInt() * 60 + match.captured(2).toInt();
}

// For 22:00 to 07:00 the bounds are 1320 and 420, so the range wraps: 23:15 (1395) and 06:59 (419)
// are quiet, 07:00 is not. An end of "24:00" is 1440, above the last minute 1439, so 20:00 to
// 24:00 runs through the end of the day.
bool inQuietHours(const ConnectionDraft& draft, const QDateTime& moment, const QTimeZone& zone) {
  const auto start = quietMinutes(draft.quietStart);
  const auto end = quietMinutes(draft.quietEnd);
  if (!start || !end || *start == *end) return false;
  const QTime local = moment.toTimeZone(zone).time();
  const int now = local.hour() * 60 + local.minute();
  if (*start < *end) return now >= *start && now < *end;
  return now >= *start || now < *end;
}

// The lasting reasons come before the passing one, so nobody is told to try again later when
// waiting would not help.
std::optional<QString> contactBlock(const Connection& connection, const QDateTime& now, const QTimeZone& zone) {
  const QString& name = connection.draft.name;
  if (connection.disconnected) return name + QStringLiteral(" is disconnected. Reconnect them first.");
  if (connection.draft.optedOut) return name + QStringLiteral(" has opted out. Vemba won't open a message or call.");
  if (inQuietHours(connection.draft, now, zone))
    return QStringLiteral("It's ") + name + QStringLiteral("'s quiet hours (") + connection.draft.quietStart +
           QStringLiteral("\u2013") + connection.draft.quietEnd + QStringLiteral("). Try again later.");
  return std::nullopt;
}

// Returns the digits without the plus, ready to stand before a national number. A leading zero is
// refused, so "091" gives nothing.
std::optional<QString> countryCodeDigits(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(R"(^\+?([1-9][0-9]{0,2})$)"));
  const auto match = pattern.match(text.trimmed());
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1);
}

bool needsCountryCode(const Connection& connection, ConnectionChannel channel) {
  const QString number = numberFor(connection, channel);
  return channel == ConnectionChannel::whatsapp && reachable(number) && !hasCountryCode(number);
}

std::optional<QUrl> handoffUri(const Connection& connection, ConnectionChannel channel, const QString& message,
                               const QString& countryCode) {
  const QString number = numberFor(connection, channel);
  // Past this point the text has only the permitted characters and 7 to 15 digits.
  if (!reachable(number)) return std::nullopt;
  const QString text = message.trimmed();
  QUrl url;
  if (channel == ConnectionChannel::whatsapp) {
    QString digits;
    if (auto international = internationalDigits(number)) {
      digits = *international;
    } else if (auto code = countryCodeDigits(countryCode)) {
      // A national number: its trunk zeros go once the country code stands in front.
      digits = *code + withoutLeadingZeros(digitsOf(number));
    } else {
      return std::nullopt;
    }
    // The length is checked again because it has changed: 15 national digits behind "91" make 17,
    // and "0012345" shrinks to 5.
    if (digits.size() < 7 || digits.size() > 15) return std::nullopt;
    url.setScheme(QStringLiteral("https"));
    url.setHost(clickToChatHost);
    url.setPath(QStringLiteral("/") + digits);
    if (!text.isEmpty()) {
      QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text));
      // A plus in the message is already "%2B" by now, so only spaces become "+" and the two stay
      // distinct.
      encoded.replace(QStringLiteral("%20"), QStringLiteral("+"));
      url.setQuery(QStringLiteral("text=") + encoded, QUrl::StrictMode);
    }
    return url;
  }
  QString dialable;
  // Brackets, dots, dashes and blanks go; a leading plus stays because it marks the number as
  // international.
  for (QChar c : number)
    if (c == u'+' || (c >= u'0' && c <= u'9')) dialable.append(c);
  url.setScheme(channel == ConnectionChannel::sms ? QStringLiteral("sms") : QStringLiteral("tel"));
  url.setPath(dialable);
  if (channel == ConnectionChannel::sms && !text.isEmpty())
    url.setQuery(QStringLiteral("body=") + QString::fromLatin1(QUrl::toPercentEncoding(text)), QUrl::StrictMode);
  return url;
}

QList<Connection> sortConnections(QList<Connection> connections, ConnectionSort sort) {
  if (sort == ConnectionSort::recent) {
    std::stable_sort(connections.begin(), connections.end(), recentBefore);
  } else {
    // Equal counts fall back to the recent order, so connections never used still have a sensible
    // sequence.
    std::stable_sort(connections.begin(), connections.end(), [](const Connection& a, const Connection& b) {
      if (a.contactCount != b.contactCount) return a.contactCount > b.contactCount;
      return recentBefore(a, b);
    });
  }
  return connections;
}

bool matchesQuery(const Connection& connection, const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return true;
  const ConnectionDraft& d = connection.draft;
  // The fields are joined with spaces, so a query can run from the end of one into the next.
  const QString words = (d.name + u' ' + d.role + u' ' + d.category).toLower();
  if (words.contains(q)) return true;
  const QString digits = digitsOf(q);
  // One or two digits would match almost any number, so digit search starts at three.
  if (digits.size() < 3) return false;
  return digitsOf(d.phone).contains(digits) || digitsOf(d.whatsapp).contains(digits);
}

// Either number of the draft may match either number of a connection, so a WhatsApp number saved
// elsewhere as a phone is found. Pass the id being edited as exceptId, or it reports itself. A
// draft without numbers has no duplicates.
QList<Connection> duplicatesOf(const ConnectionDraft& draft, const QList<Connection>& connections,
                               const std::optional<QString>& exceptId) {
  QList<QString> numbers;
  for (const QString& n : {draft.phone, draft.whatsapp})
    if (!isBlank(n)) numbers.append(n);
  QList<Connection> out;
  if (numbers.isEmpty()) return out;
  for (const Connection& c : connections) {
    if (exceptId && c.id == *exceptId) continue;
    const bool shared = std::any_of(numbers.begin(), numbers.end(), [&c](const QString& n) {
      return sameNumber(n, c.draft.phone) || sameNumber(n, c.draft.whatsapp);
    });
    if (shared) out.append(c);
  }
  return out;
}

std::optional<QString> draftProblem(const ConnectionDraft& draft) {
  if (isBlank(draft.name)) return ConnectionTexts::addName;
  // Each number given must be valid by itself; a good phone does not excuse a malformed WhatsApp
  // number.
  for (const QString& n : {draft.phone, draft.whatsapp})
    if (!isBlank(n) && !reachable(n)) return ConnectionTexts::checkNumber;
  // Bad numbers have returned above, so this is reached only when both are blank.
  if (!reachable(draft.phone) && !reachable(draft.whatsapp)) return ConnectionTexts::addNumber;
  if (draft.quietStart.isEmpty() != draft.quietEnd.isEmpty()) return ConnectionTexts::quietNeedsBoth;
  return std::nullopt;
}

// The first matching group wins, so order matters: the role "Yoga studio cleaner" gets household
// tasks, because "clean" is tried before "yoga". The name is searched too, so a place called "City
// Gym" matches without a role. Patterns match inside words and must be lower case, like the text.
RoutineSuggestion suggestedRoutine(const Connection& connection) {
  const QString& name = connection.draft.name;
  const QString text = (connection.draft.role + u' ' + name).toLower();
  auto has = [&text](const char* pattern) {
    return QRegularExpression(QString::fromLatin1(pattern)).match(text).hasMatch();
  };
  if (has("cook|chef"))
    return {QStringLiteral("Meal plan with ") + name,
            QStringLiteral("Every morning, draft a message asking ") + name +
                QStringLiteral(" about today's meal plan and grocery needs, for my approval."),
            {1, 2, 3, 4, 5, 6, 7}, 8, 0};
  if (has("driver"))
    return {QStringLiteral("Pickups with ") + name,
            QStringLiteral("Every morning, check today's calendar and draft a message to ") + name +
                QStringLiteral(" with pickup times and places, for my approval."),
            {1, 2, 3, 4, 5}, 7, 30};
  if (has("maid|clean|house ?help"))
    return {QStringLiteral("Household tasks with ") + name,
            QStringLiteral("Every morning, draft a message to ") + name +
                QStringLiteral(" with today's household tasks and anything left from yesterday, for my approval."),
            {1, 2, 3, 4, 5, 6, 7}, 9, 0};
  if (has("pilates|yoga|studio|gym|trainer"))
    return {QStringLiteral("Book classes at ") + name,
            QStringLiteral("Every Sunday, ask me which classes I want at ") + name +
                QStringLiteral(" this week and draft the booking message."),
            {7}, 18, 0};
  // No group matched: a weekly check-in on Monday at 10:00.
  return {QStringLiteral("Check in with ") + name,
          QStringLiteral("Every week, remind me of anything I need to coordinate with ") + name + QStringLiteral("."),
          {1}, 10, 0};
}

}  // namespace vemba
