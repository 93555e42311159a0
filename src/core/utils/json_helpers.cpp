/*
 * Turns JSON members and ISO-8601 texts into Qt values, and times back into text. The readers look
 * a member up, then convert it by its JSON type, giving the fallback or nothing when it does not
 * fit. Dates take two steps: a hand-written scan handles the plain UTC stamp, and whatever it
 * declines goes to a regular expression that knows the wider forms. Both paths must agree on the
 * stamps they share, so a change to the accepted ranges belongs in both.
 */
#include "core/utils/json_helpers.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vemba {
namespace {

// Returns a pointer into the object, valid only while that object is unchanged; null covers a
// missing key as well as a non-object.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}

QString textForm(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get_ref<const std::string&>());
  // Replacement keeps dump() from throwing on invalid UTF-8 inside nested strings.
  return QString::fromStdString(v.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The bounds are tested before the cast because converting an out-of-range floating value to int
// is undefined behaviour.
int saturate(long double v) {
  if (v >= static_cast<long double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<long double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// The white space integer parsing ignores: ASCII controls, blank and the Unicode spaces, U+FEFF
// included (QString::trimmed misses some of them).
bool isIntegerSpace(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
         (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 ||
         u == 0xFEFF;
}

// Takes the whole text or nothing: " -0x1F " gives -31, while "12a", "1.5" and a lone sign give
// nothing.
std::optional<qint64> parseInteger(const QString& raw) {
  qsizetype begin = 0, end = raw.size();
  while (begin < end && isIntegerSpace(raw[begin])) ++begin;
  while (end > begin && isIntegerSpace(raw[end - 1])) --end;
  qsizetype i = begin;
  bool negative = false;
  if (i < end && (raw[i] == u'+' || raw[i] == u'-')) negative = raw[i++] == u'-';
  int base = 10;
  // At least one character must follow the prefix; a bare "0x" stays decimal and is refused at the
  // x.
  if (end - i > 2 && raw[i] == u'0' && (raw[i + 1] == u'x' || raw[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  if (i >= end) return std::nullopt;
  // Accumulate as a negative number so that the smallest qint64 fits.
  qint64 value = 0;
  const qint64 min = std::numeric_limits<qint64>::min();
  for (; i < end; ++i) {
    const char16_t c = raw[i].unicode();
    int digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      return std::nullopt;
    // Tests for overflow before it can happen. Division truncates toward zero, so for a final
    // digit 8 the decimal limit is -922337203685477580, which still fits the minimum exactly; for
    // a digit 9 the limit is one higher and that same value is refused.
    if (value < (min + digit) / base) return std::nullopt;
    value = value * base - digit;
  }
  if (!negative) {
    // The smallest qint64 has no positive counterpart, so negating it would overflow.
    if (value == min) return std::nullopt;
    value = -value;
  }
  return value;
}

// Dart's and ISO-8601's extended and basic forms.
const QRegularExpression& isoPattern() {
  // Groups: 1 to 3 are the date, 4 to 6 the time, 7 the fraction, 8 the whole zone, 9 to 11 the
  // offset's sign, hours and minutes. In "20250611" the year first grabs six digits, then backs
  // off to four so that month and day can match.
  static const QRegularExpression re(QStringLiteral(R"(\A([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                                                    R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                                                    R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?\z)"));
  return re;
}

// A wall time that a spring-forward skips is moved forward by the gap, as mktime does.
QDateTime localDateTime(QDate date, QTime time) {
  QDateTime local(date, time, Qt::LocalTime);
  if (local.isValid()) return local;
  // The offset in force a day earlier stands for the one before the gap. With UTC+1 before and
  // UTC+2 after, a skipped 02:30 becomes 01:30 UTC and so 03:30 local.
  const int offsetBefore = QDateTime(date.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
  return QDateTime(date, time, Qt::UTC).addSecs(-offsetBefore).toLocalTime();
}

QString pad(int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); }

}  // namespace

const Json& asJson(const Json& value) {
  if (!value.is_object())
    throw FormatError(QStringLiteral("Expected a JSON object, got ") + QString::fromUtf8(value.type_name()));
  return value;
}

Json asJson(Json&& value) {
  // Checked before the move, so a throw leaves the caller's value intact; returning by value keeps
  // a temporary argument from dangling.
  asJson(static_cast<const Json&>(value));
  return std::move(value);
}

QList<Json> asJsonList(const Json& value) {
  QList<Json> out;
  if (!value.is_array()) return out;
  for (const auto& e : value)
    if (e.is_object()) out.append(e);
  return out;
}

QList<Json> itemsOf(const Json& value) {
  const Json* items = member(value, "items");
  return items ? asJsonList(*items) : QList<Json>{};
}

QString readString(const Json& object, std::string_view key, const QString& fallback) {
  const Json* v = member(object, key);
  return v && !v->is_null() ? textForm(*v) : fallback;
}

std::optional<QString> readStringOrNull(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v || v->is_null()) return std::nullopt;
  return textForm(*v);
}

std::optional<QStringList> readStringListOrNull(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  // A member that is no list gives nothing, which callers can tell from an empty list.
  if (!v || !v->is_array()) return std::nullopt;
  QStringList out;
  out.reserve(static_cast<qsizetype>(v->size()));
  for (const auto& e : *v) out.append(textForm(e));
  return out;
}

int readInt(const Json& object, std::string_view key, int fallback) {
  const Json* v = member(object, key);
  if (!v) return fallback;
  // Must come before the signed test, since is_number_integer() is also true for unsigned values:
  // one above the qint64 range would turn negative instead of saturating high.
  if (v->is_number_unsigned()) return saturate(static_cast<long double>(v->get<std::uint64_t>()));
  if (v->is_number_integer()) return saturate(static_cast<long double>(v->get<std::int64_t>()));
  if (v->is_number_float()) {
    const double d = v->get<double>();
    // 2.9 gives 2 and -2.9 gives -2; infinities and NaN have no integer to cut to and take the
    // fallback.
    return std::isfinite(d) ? saturate(std::trunc(d)) : fallback;
  }
  if (v->is_string()) {
    if (auto n = parseInteger(textForm(*v))) return saturate(static_cast<long double>(*n));
  }
  return fallback;
}

bool readBool(const Json& object, std::string_view key, bool fallback) {
  const Json* v = member(object, key);
  return v && v->is_boolean() ? v->get<bool>() : fallback;
}

namespace {

// The form the servers write ("2025-06-11T08:00:00.000Z", any number of fraction digits or none), read
// without the pattern: what the pattern would give, or false for text of any other form. Over UTF-16 or
// UTF-8 units alike (the form is ASCII).
template <class Unit>
bool readUtcStamp(const Unit* c, qsizetype n, std::optional<QDateTime>& out) {
  // False means "another form, try the pattern"; true with an empty `out` means the form fits but
  // names no real date or time. The shortest stamp, without a fraction, has 20 units.
  if (n < 20 || (c[n - 1] != Unit('Z') && c[n - 1] != Unit('z'))) return false;
  // A unit's digit, or a value above 9 for any other unit.
  const auto digit = [c](qsizetype i) { return unsigned(c[i]) - unsigned('0'); };
  static constexpr qsizetype kDigitsAt[14] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
  unsigned d[14];
  unsigned others = 0;
  for (size_t k = 0; k < 14; ++k) {
    d[k] = digit(kDigitsAt[k]);
    others |= unsigned(d[k] > 9);
  }
  if (others != 0 || c[4] != Unit('-') || c[7] != Unit('-') || c[10] != Unit('T') || c[13] != Unit(':') ||
      c[16] != Unit(':'))
    return false;
  const int year = int(d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3]);
  const int month = int(d[4] * 10 + d[5]), day = int(d[6] * 10 + d[7]);
  const int hour = int(d[8] * 10 + d[9]), minute = int(d[10] * 10 + d[11]), second = int(d[12] * 10 + d[13]);
  int ms = 0;
  // Unit 19 must be the separator, and 22 units is the least that leaves room for one digit before
  // the Z. Digits past the third are checked but not counted, so ".1239" gives 123; the last loop
  // scales short fractions, so ".5" becomes 500.
  if (n > 20) {
    if ((c[19] != Unit('.') && c[19] != Unit(',')) || n < 22) return false;
    for (qsizetype i = 20; i < n - 1; ++i) {
      const unsigned value = digit(i);
      if (value > 9) return false;
      if (i < 23) ms = ms * 10 + int(value);
    }
    for (qsizetype i = std::min<qsizetype>(n - 1, 23); i < 23; ++i) ms *= 10;
  }
  // What QDate and QTime would check (a year of four digits is in their range but for year 0), and the
  // instant counted from the fields straight away (the proleptic Gregorian calendar, as QDate's): building
  // the date and the time and joining them cost several times this.
  out = std::nullopt;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  if (year == 0 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && leap) ||
      hour > 23 || minute > 59 || second > 59)
    return true;
  // Years are counted from March, which puts the leap day last and keeps the month formula free of
  // it. The year is at least 1 here, so `y` is never negative and plain division suffices. For 1
  // January 1970: y 1969, era 4, yearOfEra 369, dayOfYear 306, and the sum is 719468 - 719468 = 0
  // days.
  const int y = year - (month <= 2);
  const int era = y / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const qint64 days = qint64(era) * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
  out = QDateTime::fromMSecsSinceEpoch((((days * 24 + hour) * 60 + minute) * 60 + second) * 1000 + ms, Qt::UTC);
  return true;
}

}  // namespace

std::optional<QDateTime> parseIsoDateTime(const QString& text) {
  // The scan's answer is final once it recognises the form, even when that answer is nothing.
  if (std::optional<QDateTime> stamp; readUtcStamp(reinterpret_cast<const char16_t*>(text.constData()), text.size(), stamp))
    return stamp;
  const auto m = isoPattern().match(text);
  if (!m.hasMatch()) return std::nullopt;
  const auto num = [&](int group) { return m.captured(group).toInt(); };
  const QDate date(num(1), num(2), num(3));
  if (!date.isValid()) return std::nullopt;
  int ms = 0;
  // Cut or padded to three digits: "5" reads as 500 and "123456" as 123.
  if (m.hasCaptured(7)) ms = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
  const QTime time(m.hasCaptured(4) ? num(4) : 0, m.hasCaptured(5) ? num(5) : 0, m.hasCaptured(6) ? num(6) : 0, ms);
  if (!time.isValid()) return std::nullopt;
  // Without a zone the text is wall time, so the result depends on the machine's time zone.
  if (!m.hasCaptured(8)) return localDateTime(date, time);
  int offsetSeconds = 0;
  if (m.hasCaptured(9)) {
    const int hours = num(10), minutes = m.hasCaptured(11) ? num(11) : 0;
    if (minutes > 59) return std::nullopt;
    // Stays 0 for "Z". The offset is subtracted at the end: 08:00+02:00 gives 7200 seconds and so
    // 06:00 UTC.
    offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(9) == u"-" ? -1 : 1);
  }
  QDateTime utc(date, time, Qt::UTC);
  if (!utc.isValid()) return std::nullopt;
  return utc.addSecs(-offsetSeconds);
}

std::optional<QDateTime> parseIsoDateTimeUtf8(std::string_view text) {
  // Common stamps are read straight from the bytes; only other forms pay for the conversion to
  // UTF-16.
  if (std::optional<QDateTime> stamp; readUtcStamp(text.data(), qsizetype(text.size()), stamp)) return stamp;
  return parseIsoDateTime(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

std::optional<QDateTime> readDateOrNull(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  // Only texts count: a number such as 20250611 would otherwise pass as a basic-form date through
  // its text form.
  if (!v || !v->is_string()) return std::nullopt;
  return parseIsoDateTime(textForm(*v));
}

QDateTime readDate(const Json& object, std::string_view key) {
  if (auto t = readDateOrNull(object, key)) return *t;
  return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

QString iso(const QDateTime& time) {
  if (!time.isValid()) return {};
  // Converted first, so the fields below match the "Z" written after them whatever zone the time
  // came in.
  const QDateTime u = time.toUTC();
  const QDate d = u.date();
  const QTime t = u.time();
  const int year = d.year();
  // Years outside 0..9999 take a sign and six digits, as ISO-8601's expanded form.
  const QString y = year >= 0 && year <= 9999
                        ? pad(year, 4)
                        : (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + pad(std::abs(year), 6);
  return QStringLiteral("%1-%2-%3T%4:%5:%6.%7Z")
      .arg(y, pad(d.month(), 2), pad(d.day(), 2), pad(t.hour(), 2), pad(t.minute(), 2), pad(t.second(), 2),
           pad(t.msec(), 3));
}

std::optional<QString> isoOrNull(const std::optional<QDateTime>& time) {
  if (!time) return std::nullopt;
  return iso(*time);
}

}  // namespace vemba
