/*
 * Turns JSON, whole or broken, into labelled rows and lines, or into one inline text. A parsed
 * value goes through jsonGroups() or jsonDetail() to mapRows() and valueText(); broken text is
 * read line by line by LenientReader, and the values that keyedLine() and fragment() find there
 * end in the same stringText() and valueText(). A string may itself hold JSON, so stringText() can
 * lead back into the walk, and one depth counter per thread spans the whole recursion. Labels,
 * hiding and reference status of keys come from keyFacts(), which works on the snake() form and
 * caches per thread.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include <QHash>
#include <QSet>
#include <QTimeZone>

#include "core/text/readable_internal.h"
#include "core/text/readable_text.h"

namespace vemba {

namespace readable {

namespace {

// Deeper values than this read as nothing: the walk is recursive, and no reply worth reading
// nests this far.
constexpr int kMaxDepth = 64;
// Shared by valueText(), summary() and scalarText(), so JSON packed inside a string goes on
// counting from the depth of the value that holds it instead of starting at zero.
thread_local int valueDepth = 0;

// Counts a level for as long as it lives, so an early return gives its level back; a copy would
// give it back twice. Level 64 is still read and level 65 comes out empty. An object reached
// through valueText() uses two levels, because summary() counts again.
struct DepthGuard {
  DepthGuard() { ++valueDepth; }
  ~DepthGuard() { --valueDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool tooDeep() const { return valueDepth > kMaxDepth; }
};

// Keys are listed in the form snake() gives, and lookups must use that form: "startTime" finds
// "When" as "start_time". Should a key stand in two groups, the later one wins, since insert()
// replaces.
const QHash<QString, QString>& labels() {
  static const QHash<QString, QString> table = [] {
    struct Group {
      const char16_t* label;
      std::initializer_list<const char16_t*> keys;
    };
    const Group groups[] = {
        {u"To",
         {u"to", u"recipient", u"recipients", u"recipient_email", u"recipient_emails", u"to_email", u"to_emails",
          u"to_recipients", u"email_to"}},
        {u"Cc", {u"cc", u"cc_emails", u"cc_recipients", u"extra_recipients"}},
        {u"Bcc", {u"bcc", u"bcc_emails", u"bcc_recipients"}},
        {u"From", {u"from", u"from_email", u"sender"}},
        {u"Subject", {u"subject", u"email_subject"}},
        {u"Message", {u"body", u"message_body", u"email_body", u"html_body", u"message", u"text"}},
        {u"When",
         {u"start", u"start_time", u"start_datetime", u"start_date_time", u"start_date", u"event_start", u"when"}},
        {u"Until", {u"end", u"end_time", u"end_datetime", u"end_date_time", u"end_date", u"event_end"}},
        {u"Title", {u"summary", u"title"}},
        {u"Guests", {u"attendees", u"guests", u"participants"}},
        {u"Where", {u"location", u"place"}},
        {u"Search", {u"query", u"q", u"search_query"}},
        {u"Time zone", {u"timezone", u"time_zone"}},
        {u"Link", {u"url", u"link"}},
        {u"File", {u"file_name", u"filename"}},
        {u"Channel", {u"channel", u"channel_name"}},
        {u"Payment ID", {u"payment_id"}},
        {u"Order ID", {u"order_id"}},
        {u"Booking ID", {u"booking_id"}},
        {u"Transaction ID", {u"transaction_id", u"txn_id"}},
        {u"PNR", {u"pnr", u"pnr_number", u"pnr_no"}},
        {u"UTR", {u"utr", u"utr_number", u"utr_no"}},
        {u"Ref", {u"reference", u"reference_id", u"reference_number", u"reference_no", u"ref", u"ref_id", u"ref_no"}},
        {u"Invoice ID", {u"invoice_id"}},
        {u"Ticket ID", {u"ticket_id"}},
        {u"Tracking ID", {u"tracking_id"}},
        {u"Confirmation", {u"confirmation_id", u"confirmation_number", u"confirmation_code"}},
    };
    QHash<QString, QString> t;
    for (const Group& group : groups) {
      for (const char16_t* k : group.keys) t.insert(QString::fromUtf16(k), QString::fromUtf16(group.label));
    }
    return t;
  }();
  return table;
}

// Ranks go by the finished label, not the key, so a label renamed in labels() has to be renamed
// here too.
const QHash<QString, int>& rowRanks() {
  static const QHash<QString, int> ranks = {
      {QStringLiteral("To"), 0},     {QStringLiteral("Cc"), 1},      {QStringLiteral("Bcc"), 2},
      {QStringLiteral("From"), 3},   {QStringLiteral("Subject"), 4}, {QStringLiteral("Title"), 5},
      {QStringLiteral("When"), 6},   {QStringLiteral("Until"), 7},   {QStringLiteral("Where"), 8},
      {QStringLiteral("Guests"), 9}, {QStringLiteral("Message"), 99}};
  return ranks;
}

// 50 puts a label without a rank after Guests (9) and before Message (99), which keeps a long body
// at the bottom.
int rank(const QString& label) { return rowRanks().value(label, 50); }

// Inner keys that say little without their parent. For {"start": {"dateTime": ...}} the form
// "date_time" is found here, and mapRows() then uses the outer label, "When".
bool isGenericNestedKey(const QString& normal) {
  static const QStringList keys = {QStringLiteral("date_time"), QStringLiteral("datetime"), QStringLiteral("date"),
                                   QStringLiteral("value"),     QStringLiteral("text"),     QStringLiteral("time"),
                                   QStringLiteral("email"),     QStringLiteral("name")};
  return keys.contains(normal);
}

// The order is the preference: summary() takes the first of these that has a text to show.
const QStringList& summaryKeys() {
  static const QStringList keys = {QStringLiteral("name"),    QStringLiteral("display_name"), QStringLiteral("title"),
                                   QStringLiteral("summary"), QStringLiteral("email"),        QStringLiteral("label"),
                                   QStringLiteral("value"),   QStringLiteral("text")};
  return keys;
}

// Exact names in snake() form. They add what the endings and beginnings tested in keyFacts() would
// miss, such as "etag" or "is_html"; an entry like "user_id" is caught by both.
const QSet<QString>& plumbingKeys() {
  static const QSet<QString> keys = {QStringLiteral("user_id"),         QStringLiteral("thread_id"),
                                     QStringLiteral("message_id"),      QStringLiteral("connected_account_id"),
                                     QStringLiteral("is_html"),         QStringLiteral("page_token"),
                                     QStringLiteral("next_page_token"), QStringLiteral("cursor"),
                                     QStringLiteral("max_results"),     QStringLiteral("page_size"),
                                     QStringLiteral("verbose"),         QStringLiteral("etag"),
                                     QStringLiteral("mime_type"),       QStringLiteral("tool_slug"),
                                     QStringLiteral("toolkit_slug"),    QStringLiteral("slug"),
                                     QStringLiteral("entity_id"),       QStringLiteral("auth_config_id")};
  return keys;
}

// Looked up in lower case. It gives spellings that toolkitName() could not work out by itself, as
// for "googlecalendar" or "github".
const QHash<QString, QString>& toolkitNames() {
  static const QHash<QString, QString> names = {{QStringLiteral("gmail"), QStringLiteral("Gmail")},
                                                {QStringLiteral("googlecalendar"), QStringLiteral("Google Calendar")},
                                                {QStringLiteral("google_calendar"), QStringLiteral("Google Calendar")},
                                                {QStringLiteral("googledrive"), QStringLiteral("Google Drive")},
                                                {QStringLiteral("googledocs"), QStringLiteral("Google Docs")},
                                                {QStringLiteral("googlesheets"), QStringLiteral("Google Sheets")},
                                                {QStringLiteral("googleslides"), QStringLiteral("Google Slides")},
                                                {QStringLiteral("googletasks"), QStringLiteral("Google Tasks")},
                                                {QStringLiteral("googlemeet"), QStringLiteral("Google Meet")},
                                                {QStringLiteral("googlemaps"), QStringLiteral("Google Maps")},
                                                {QStringLiteral("google_maps"), QStringLiteral("Google Maps")},
                                                {QStringLiteral("linkedin"), QStringLiteral("LinkedIn")},
                                                {QStringLiteral("github"), QStringLiteral("GitHub")},
                                                {QStringLiteral("youtube"), QStringLiteral("YouTube")},
                                                {QStringLiteral("hubspot"), QStringLiteral("HubSpot")},
                                                {QStringLiteral("clickup"), QStringLiteral("ClickUp")},
                                                {QStringLiteral("whatsapp"), QStringLiteral("WhatsApp")},
                                                {QStringLiteral("onedrive"), QStringLiteral("OneDrive")},
                                                {QStringLiteral("twitter"), QStringLiteral("X")}};
  return names;
}

// Matched against the snake() form. The word must begin the key or follow an underscore, and just
// one of the listed endings may come after it: "my_order_id" matches, "border_id" and
// "order_status" do not.
const QRegularExpression& referenceKeyPattern() {
  static const QRegularExpression re = esRegex(
      u"(?:^|_)(?:payment|order|booking|transaction|txn|reference|ref|pnr|utr|invoice|ticket|confirmation|"
      u"tracking|receipt|awb)(?:_(?:id|ids|no|number|num|code|ref))?$");
  return re;
}

// Groups 1 to 3 are the date, 4 to 7 the hour, minute, second and fraction, 8 the zone;
// parseMoment() reads them by number. Both anchors matter: a sentence that merely starts with a
// date stays text.
const QRegularExpression& isoDatePattern() {
  static const QRegularExpression re = esRegex(
      u"^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d+))?)?"
      u"(Z|[+\\-]\\d{2}:?\\d{2})?)?$");
  return re;
}

// Leaves the rest alone, so capitals set by labelOf() survive.
QString capitalised(const QString& s) {
  if (s.isEmpty()) return s;
  return s.left(1).toUpper() + s.mid(1);
}

QString key(const std::string& k) { return QString::fromStdString(k); }

std::optional<QDateTime> parseMoment(const QRegularExpressionMatch& m) {
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  // The pattern checks digits alone, so 2024-02-30 gets this far and is turned away here.
  if (!date.isValid()) return std::nullopt;
  if (!m.hasCaptured(4)) return QDateTime(date, QTime(0, 0));
  int ms = 0;
  // Cut or padded to three digits: ".5" is 500 ms and ".123456" is 123 ms.
  if (m.hasCaptured(7)) ms = m.captured(7).left(3).leftJustified(3, u'0').toInt();
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
  if (!time.isValid()) return std::nullopt;
  if (!m.hasCaptured(8)) {  // no zone: local time
    const QDateTime local(date, time);
    if (!local.isValid()) return std::nullopt;
    return local;
  }
  const QString zone = m.captured(8);
  QDateTime utc(date, time, QTimeZone::utc());
  if (zone != u"Z") {
    const QString digits = QString(zone.mid(1)).remove(u':');
    const int offset = (digits.left(2).toInt() * 60 + digits.mid(2, 2).toInt()) * 60;
    // A zone ahead of UTC has its offset subtracted: 10:00+05:30 has an offset of 19800 seconds
    // and becomes 04:30 UTC.
    utc = utc.addSecs(zone.startsWith(u'-') ? offset : -offset);
  }
  return utc;
}

// " +" to one space and runs of three or more newlines (blanks between them allowed) to two.
QString messageSpacing(const QString& s) {
  // Spaces and tabs are merged first, newlines afterwards. Unlike collapseSpaces(), this leaves a
  // message its paragraphs.
  QString spaced;
  spaced.reserve(s.size());
  for (qsizetype i = 0; i < s.size();) {
    if (s.at(i) == u' ' || s.at(i) == u'\t') {
      while (i < s.size() && (s.at(i) == u' ' || s.at(i) == u'\t')) ++i;
      spaced += u' ';
    } else {
      spaced += s.at(i++);
    }
  }
  // \n\s*\n\s*(\n\s*)+ : from the first newline of a blank run holding three or more newlines
  // to the end of that run.
  QString out;
  out.reserve(spaced.size());
  for (qsizetype i = 0; i < spaced.size();) {
    if (!isSpace(spaced.at(i))) {
      out += spaced.at(i++);
      continue;
    }
    qsizetype j = i;
    int newlines = 0;
    qsizetype firstNewline = -1;
    while (j < spaced.size() && isSpace(spaced.at(j))) {
      if (spaced.at(j) == u'\n') {
        if (firstNewline < 0) firstNewline = j;
        ++newlines;
      }
      ++j;
    }
    if (newlines >= 3) {
      // Blanks before the first newline stay and the rest of the run goes: "a \n \n\n b" becomes
      // "a \n\nb".
      out += QStringView(spaced).mid(i, firstNewline - i);
      out += QStringLiteral("\n\n");
    } else {
      out += QStringView(spaced).mid(i, j - i);
    }
    i = j;
  }
  return out;
}

}  // namespace

namespace {

bool isLineTerminator(QChar c) { return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029'; }

// "[^"\\]*+(?:\\.[^"\\]*+)*+" from `open` (a quote): the position after its closing quote, or -1.
// An escaped line terminator ends nothing: the string fails there.
qsizetype quotedEnd(QStringView t, qsizetype open) {
  const qsizetype n = t.size();
  qsizetype q = open + 1;
  while (q < n && t.at(q) != u'"') {
    // An escape is stepped over as a pair, so an escaped quote does not close the string; a
    // backslash at the very end leaves it unclosed.
    if (t.at(q) == u'\\') {
      if (q + 1 >= n || isLineTerminator(t.at(q + 1))) return -1;
      q += 2;
    } else {
      ++q;
    }
  }
  return q < n ? q + 1 : -1;
}

// \s*+,?$ from `i`.
bool onlyBlanksAndComma(QStringView t, qsizetype i) {
  while (i < t.size() && isSpace(t.at(i))) ++i;
  // One comma at most and nothing after it, which suits the trimmed lines this is given.
  if (i < t.size() && t.at(i) == u',') ++i;
  return i == t.size();
}

}  // namespace

// ^"([^"\\]{1,48})"(?:\s*+:\s*+(.*?)|\s++((?:"[^"\\]*+(?:\\.[^"\\]*+)*+"|\[|\{|-?\d[\d.]*+|true|false|null)\s*+,?))$
// as a scan; "." leaves out the line terminators.
std::optional<KeyedLine> keyedLine(QStringView t) {
  const qsizetype n = t.size();
  if (n < 3 || t.at(0) != u'"') return std::nullopt;
  qsizetype i = 1;
  while (i < n && t.at(i) != u'"' && t.at(i) != u'\\') ++i;
  // The scan also stops at a backslash, so a key with an escape is refused, as is an empty one or
  // one over 48 characters.
  if (i >= n || t.at(i) != u'"' || i - 1 < 1 || i - 1 > 48) return std::nullopt;
  KeyedLine keyed;
  keyed.key = t.mid(1, i - 1);
  qsizetype j = i + 1;
  while (j < n && isSpace(t.at(j))) ++j;
  if (j < n && t.at(j) == u':') {
    ++j;
    while (j < n && isSpace(t.at(j))) ++j;
    // Lines are split at \n alone, so a \r or U+2028 can still be inside; such a line is not taken
    // as keyed.
    for (qsizetype k = j; k < n; ++k) {
      if (isLineTerminator(t.at(k))) return std::nullopt;
    }
    keyed.value = t.mid(j);
    keyed.afterColon = true;
    return keyed;
  }
  // Without a colon, at least one blank must part key and value. A quoted text with nothing after
  // it is no key; fragment() reads it as a lone string.
  if (j == i + 1 || j >= n) return std::nullopt;
  const QChar c = t.at(j);
  qsizetype end = -1;
  if (c == u'"') {
    end = quotedEnd(t, j);
  } else if (c == u'[' || c == u'{') {
    end = j + 1;
  } else if (c == u'-' || (c >= u'0' && c <= u'9')) {
    qsizetype q = c == u'-' ? j + 1 : j;
    // A minus needs a digit after it. Digits and dots are then taken loosely, so 1.2.3 passes as a
    // value too.
    if (q < n && t.at(q) >= u'0' && t.at(q) <= u'9') {
      ++q;
      while (q < n && ((t.at(q) >= u'0' && t.at(q) <= u'9') || t.at(q) == u'.')) ++q;
      end = q;
    }
  } else {
    for (const QStringView word : {QStringView(u"true"), QStringView(u"false"), QStringView(u"null")}) {
      // A longer word such as trueish gets past this test but fails below, where just blanks and a
      // comma may follow.
      if (t.mid(j).startsWith(word)) {
        end = j + word.size();
        break;
      }
    }
  }
  if (end < 0 || !onlyBlanksAndComma(t, end)) return std::nullopt;
  // The value keeps its trailing comma; fragment() takes it off.
  keyed.value = t.mid(j);
  return keyed;
}

// Words are split before lowering, while the capitals that mark them are still there. "startTime"
// gives "start_time" and "userID" gives "user_id", but "HTMLBody" gives "htmlbody", because a
// capital after a capital opens no new word.
QString snake(const QString& k) {
  const QString t = trim(k);
  QString split;
  split.reserve(t.size() + 8);
  for (qsizetype i = 0; i < t.size(); ++i) {
    const QChar c = t.at(i);
    if (i > 0 && c >= u'A' && c <= u'Z') {
      const QChar p = t.at(i - 1);
      if ((p >= u'a' && p <= u'z') || (p >= u'0' && p <= u'9')) split += u'_';
    }
    split += c;
  }
  const QString lower = split.toLower();
  QString out;
  out.reserve(lower.size());
  for (qsizetype i = 0; i < lower.size();) {
    if (isSpace(lower.at(i)) || lower.at(i) == u'-') {
      while (i < lower.size() && (isSpace(lower.at(i)) || lower.at(i) == u'-')) ++i;
      out += u'_';
    } else {
      out += lower.at(i++);
    }
  }
  return out;
}

QString numberText(double value) {
  // These go first: they have no digits and exponent for the code below to take apart.
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  // Below 10^15 a whole double fits qint64 exactly, so the cast loses nothing; negative zero comes
  // out as "0".
  if (value == std::floor(value) && std::fabs(value) < 1e15) return QString::number(qint64(value));
  char buffer[64];
  // Without a precision, to_chars gives the shortest digits that read back to the same double. The
  // sign is left off here and put back at the end.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
  const std::string sci(buffer, result.ptr);
  const auto e = sci.find('e');
  std::string digits = sci.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int exponent = std::stoi(sci.substr(e + 1));
  const int k = int(digits.size());
  const int n = exponent + 1;  // position of the decimal point
  std::string text;
  // n says where the point falls among the k digits. 1e15 has k = 1 and n = 16: fifteen zeros and
  // ".0" are added. 12.5 has n = 2 and splits after "12". 0.00125 has n = -2: two zeros follow
  // "0.". 1e-7 has n = -6 and takes the exponent form.
  if (k <= n && n <= 21) {
    text = digits + std::string(n - k, '0') + ".0";
  } else if (0 < n && n <= 21) {
    text = digits.substr(0, n) + "." + digits.substr(n);
  } else if (-6 < n && n <= 0) {
    text = "0." + std::string(-n, '0') + digits;
  } else {
    const int shown = n - 1;
    text = digits.substr(0, 1);
    if (k > 1) text += "." + digits.substr(1);
    text += shown < 0 ? "e-" : "e+";
    text += std::to_string(std::abs(shown));
  }
  if (value < 0) text = "-" + text;
  return QString::fromStdString(text);
}

// An empty result stands for null, for a value nested too deeply and for one with nothing to show;
// callers leave such a value out.
QString valueText(const Json& value, const std::optional<QStringView>& k) {
  DepthGuard guard;
  if (guard.tooDeep()) return QString();
  switch (value.type()) {
    case Json::value_t::boolean: return value.get<bool>() ? QStringLiteral("Yes") : QStringLiteral("No");
    case Json::value_t::number_integer: return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned: return QString::number(value.get<quint64>());
    case Json::value_t::number_float: return numberText(value.get<double>());
    case Json::value_t::string: return stringText(QString::fromStdString(value.get<std::string>()), k);
    case Json::value_t::array: {
      // Elements get no key, so a list under a message or reference key is read by the plain
      // rules. Empty ones are dropped: [1, null, "a"] gives "1, a".
      QStringList parts;
      for (const Json& element : value) {
        const QString t = element.is_object() ? summary(element) : valueText(element);
        if (!t.isEmpty()) parts += t;
      }
      return parts.join(QStringLiteral(", "));
    }
    case Json::value_t::object: return summary(value);
    default: return QString();
  }
}

QString summary(const Json& object) {
  DepthGuard guard;
  if (guard.tooDeep() || !object.is_object()) return QString();
  // Both lists share one index, which leads from a normalised name to its value. The pointers hold
  // while the object is unchanged. If two keys normalise alike, indexOf() picks the first.
  QStringList normals;
  std::vector<const Json*> values;
  normals.reserve(qsizetype(object.size()));
  values.reserve(object.size());
  for (auto it = object.begin(); it != object.end(); ++it) {
    normals += snake(key(it.key()));
    values.push_back(&it.value());
  }
  for (const QString& preferred : summaryKeys()) {
    const qsizetype index = normals.indexOf(preferred);
    if (index < 0) continue;
    const QString t = valueText(*values[size_t(index)], preferred);
    if (!t.isEmpty()) return t;
  }
  // No preferred key had a text, so the plain values are joined instead, without plumbing keys and
  // without going into nested objects or lists.
  QStringList parts;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const QString k = key(it.key());
    if (isPlumbingKey(k) || it.value().is_object() || it.value().is_array()) continue;
    const QString t = valueText(it.value(), k);
    if (!t.isEmpty()) parts += t;
  }
  return parts.join(u' ');
}

QString whenLabel(const QDateTime& moment, bool dateOnly) {
  static const char16_t* const weekdays[] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
  static const char16_t* const months[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                           u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  // A bare date is local midnight already; a moment with a time is moved to the system's time
  // zone.
  const QDateTime local = dateOnly ? moment : moment.toLocalTime();
  const QDate d = local.date();
  if (!d.isValid()) return QString();
  // Qt counts weekdays from Monday = 1 and months from January = 1, hence the - 1. 2024-03-04
  // gives "Mon 4 Mar"; the year is left out, and the names do not follow the locale.
  QString label = QString::fromUtf16(weekdays[d.dayOfWeek() - 1]) + u' ' + QString::number(d.day()) + u' ' +
                  QString::fromUtf16(months[d.month() - 1]);
  if (!dateOnly) label += QStringLiteral(", ") + local.time().toString(QStringLiteral("HH:mm"));
  return label;
}

// The order decides: a whole date first, then JSON held in the string, then ordinary text. A date
// that parseMoment() refuses, or JSON that does not parse, falls through to the later steps.
QString stringText(const QString& text, const std::optional<QStringView>& k) {
  QString t = trim(text);
  if (t.isEmpty()) return QString();
  // The date pattern starts with four ASCII digits and a dash.
  const bool dateLike = t.size() >= 10 && t.at(4) == u'-' &&
                        std::all_of(t.cbegin(), t.cbegin() + 4, [](QChar c) { return c >= u'0' && c <= u'9'; });
  if (dateLike) {
    if (const auto m = isoDatePattern().match(t); m.hasMatch()) {
      // The pattern covers the whole text, so ten characters mean a date without a time.
      if (const auto moment = parseMoment(m)) return whenLabel(*moment, t.size() == 10);
    }
  }
  if (t.startsWith(u'{') || t.startsWith(u'[')) {
    const auto value = tryDecode(t);
    if (value && (value->is_object() || value->is_array())) return inlineValue(*value);
  }
  // A message keeps its line breaks; other text is brought onto one line.
  t = (k && keyLabel(*k) == u"Message") ? messageSpacing(t) : collapseSpaces(t);
  QString r = readableLine(t, k && referenceKey(*k));
  if (r.size() <= 600) return r;
  QString cut = r.left(600);
  const qsizetype space = cut.lastIndexOf(u' ');
  // Cuts back to a word's end, but a last space at 300 or earlier, or none at all (-1), leaves the
  // cut at 600, so one long word does not cost half the text.
  if (space > 300) cut.truncate(space);
  return cut + u'\u2026';
}

// Text that does not parse becomes a string: a bare one as it is, a quoted one without its outer
// quotes and with just the three escapes below undone. That rescues a value whose closing quote is
// missing.
Json decodeScalar(QStringView text) {
  if (auto value = tryDecode(text)) return std::move(*value);
  if (!text.startsWith(u'"')) return Json(text.toUtf8().toStdString());
  QString s = text.mid(1).toString();
  if (s.endsWith(u'"')) s.chop(1);
  s.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  s.replace(QStringLiteral("\\\""), QStringLiteral("\""));
  s.replace(QStringLiteral("\\t"), QStringLiteral(" "));
  return Json(s.toStdString());
}

// The string decodeScalar(text) gives, where no parser is needed to know it: a quoted text without
// escapes (parsed or not, its inside), or a text no JSON value starts with (kept as it is).
// Surrogates are left to the full path, which turns broken pairs into replacement characters.
std::optional<QStringView> plainScalar(QStringView text) {
  for (const QChar c : text) {
    if (c.isSurrogate()) return std::nullopt;
  }
  if (text.startsWith(u'"')) {
    // A single quote character both starts and ends with a quote, hence the length test.
    if (text.size() < 2 || !text.endsWith(u'"') || text.contains(u'\\')) return std::nullopt;
    return text.mid(1, text.size() - 2);
  }
  qsizetype i = 0;
  while (i < text.size() && oneOf(text.at(i), u" \t\n\r")) ++i;
  // A JSON value can start with one of these, so the parser has to decide; a plain word like today
  // takes that longer way too.
  if (i < text.size() && oneOf(text.at(i), u"{[\"-0123456789tfn")) return std::nullopt;
  return text;
}

// Both ways must give the same text; the first merely spares the parser and a Json value.
QString scalarText(QStringView text, const std::optional<QStringView>& k) {
  if (const auto plain = plainScalar(text)) {
    DepthGuard guard;  // the same depth valueText would count
    return stringText(plain->toString(), k);
  }
  return valueText(decodeScalar(text), k);
}

// There are three answers. Nothing means the line has no known form, and LenientReader treats it
// as prose. An empty Fragment means the line is dealt with and shows nothing. Otherwise row or
// value is set.
std::optional<Fragment> fragment(QStringView line) {
  if (isGarbage(line)) return Fragment{};
  if (!line.startsWith(u'"')) return std::nullopt;  // both line patterns begin with a quote
  return fragment(line, keyedLine(line));
}

std::optional<Fragment> fragment(QStringView line, const std::optional<KeyedLine>& keyed) {
  if (isGarbage(line)) return Fragment{};
  if (keyed) {
    QStringView v = keyed->afterColon ? trimView(keyed->value) : keyed->value;
    // Trimmed again because a blank may stand before the comma, as in "Ann" , with a space.
    if (v.endsWith(u',')) v = trimView(v.chopped(1));
    Fragment f;
    // An opening bracket or a missing value counts as read, so the line does not turn up as prose.
    if (v.isEmpty() || v == u"{" || v == u"[") return f;
    const QStringView k = keyed->key;
    if (!plumbingKey(k)) {
      QString t = scalarText(v, k);
      if (!t.isEmpty()) f.row = ReadableRow{keyLabel(k), std::move(t)};
    }
    return f;
  }
  // ^"([^"\\]*+(?:\\.[^"\\]*+)*+)"\s*+,?$: a lone string, read with its quotes.
  if (line.startsWith(u'"')) {
    const qsizetype end = quotedEnd(line, 0);
    if (end > 0 && onlyBlanksAndComma(line, end)) {
      Fragment f;
      // The quotes go along, so that scalarText() sees a JSON string and its escapes are decoded.
      const QString t = scalarText(line.first(end), std::nullopt);
      if (!t.isEmpty()) f.value = t;
      return f;
    }
  }
  return std::nullopt;
}

// Opens nested objects one level; deeper ones shrink to summary(). {"start": {"dateTime":
// "2024-03-04T10:00", "timeZone": "UTC"}} gives the rows "When: Mon 4 Mar, 10:00" and "Time zone:
// UTC".
QList<ReadableRow> mapRows(const Json& object) {
  QList<ReadableRow> rows;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const QString k = key(it.key());
    if (isPlumbingKey(k)) continue;
    const QString label = humanizeKey(k);
    const Json& value = it.value();
    if (!value.is_object()) {
      const QString t = valueText(value, k);
      if (!label.isEmpty() && !t.isEmpty()) rows += ReadableRow{label, t};
      continue;
    }
    for (auto inner = value.begin(); inner != value.end(); ++inner) {
      const QString nested = key(inner.key());
      if (isPlumbingKey(nested)) continue;
      const QString t = valueText(inner.value(), nested);
      if (t.isEmpty()) continue;
      rows += ReadableRow{isGenericNestedKey(snake(nested)) ? label : humanizeKey(nested), t};
    }
  }
  // Stable, so that rows of equal rank, among them those with unranked labels, keep the order in
  // which the object gave them.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ReadableRow& a, const ReadableRow& b) { return rank(a.label) < rank(b.label); });
  return rows;
}

QList<ReadableDetail> jsonGroups(const Json& value) {
  if (value.is_object()) return {ReadableDetail{{}, mapRows(value)}};
  // This also holds for an empty list, which gives no groups. A mixed list falls to the last step
  // and becomes one line: [1, {"name": "x"}] gives "1, x".
  if (value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_object(); })) {
    QList<ReadableDetail> groups;
    for (const Json& element : value) {
      QList<ReadableRow> rows = mapRows(element);
      if (!rows.isEmpty()) groups += ReadableDetail{{}, std::move(rows)};
    }
    return groups;
  }
  const QString s = valueText(value);
  if (s.isEmpty()) return {};
  return {ReadableDetail{{s}, {}}};
}

// Puts the groups end to end, so where one object stops and the next begins is lost; jsonGroups()
// keeps that.
ReadableDetail jsonDetail(const Json& value) {
  if (value.is_object()) return ReadableDetail{{}, mapRows(value)};  // its one group, without copies
  ReadableDetail detail;
  for (const ReadableDetail& group : jsonGroups(value)) {
    detail.lines += group.lines;
    detail.rows += group.rows;
  }
  return detail;
}

QString inlineDetail(const ReadableDetail& detail) {
  // The lines, then "label: value" for every row, joined by " · ", written straight into one string.
  QString out;
  // Sized once: a broken reply can come to hundreds of thousands of lines, and growing by doubling
  // copies the whole text again at every step.
  qsizetype size = 3 * (detail.lines.size() + detail.rows.size());
  for (QStringView line : detail.lines) size += line.size();
  // An upper bound: three characters per separator, two for ": ", and collapseSpaces() can shorten
  // a value but not lengthen it.
  for (const ReadableRow& row : detail.rows) size += row.label.size() + 2 + row.value.size();
  out.reserve(size);
  bool first = true;
  auto separate = [&] {
    if (!first) out += QStringView(u" \u00b7 ");
    first = false;
  };
  for (QStringView line : detail.lines) {
    separate();
    out += line;
  }
  for (const ReadableRow& row : detail.rows) {
    separate();
    out += row.label;
    out += QStringView(u": ");
    // A message value may still hold newlines, which would break the single line.
    out += collapseSpaces(row.value);
  }
  return out;
}

QString inlineValue(const Json& value) {
  if (value.is_object()) {
    // An object with an error message is reduced to it, and its other fields are dropped.
    if (const auto message = errorMessage(value)) return readableLine(trim(*message));
  }
  return inlineDetail(jsonDetail(value));
}

namespace {

// lenientDetail one line at a time. Inline (`into` given), the lines go straight into that text, each
// after " · ", and the rows follow at the end: inlineDetail of the detail, without a string per line.
class LenientReader {
public:
  explicit LenientReader(QString* into = nullptr) : into_(into) {}

  // The state between calls is the open list. The lines "to": [ then "Ann", then "Bob" then ] give
  // one row, "To: Ann, Bob": the first sets listKey_, the next two fill items_, the last calls
  // closeList().
  void read(QStringView raw) {
    const QStringView t = trimView(raw);
    if (t.isEmpty()) return;
    const auto keyed = keyedLine(t);
    if (keyed && trimView(keyed->value) == u"[") {
      // A list left open by broken text ends where the next one starts, so its items are not mixed
      // into the new key's.
      closeList();
      listKey_ = keyed->key.toString();
      return;
    }
    if (t.startsWith(u']')) {
      closeList();
      return;
    }
    auto f = fragment(t, keyed);
    if (!f) {
      // No result means the line is unchanged and can be added as a view, without a copy. A
      // cleaned line is tested again, since cleaning may have left nothing worth showing.
      std::optional<QString> cleaned = cleanedLine(t);
      if (!cleaned) {
        if (!isGarbage(t)) addLine(t);
      } else if (!cleaned->isEmpty() && !isGarbage(*cleaned)) {
        addLine(*cleaned);
      }
      return;
    }
    if (f->value) {
      // A lone string is an item while a list is open and a line of its own otherwise.
      if (listKey_) {
        items_ += std::move(*f->value);
      } else {
        addLine(*f->value);
      }
    }
    if (f->row) detail_.rows += std::move(*f->row);
  }

  // Sets capacity and nothing else, so leaving it out, as the QStringList form of lenientDetail()
  // does, changes no result.
  void expect(qsizetype lines, qsizetype characters) {
    if (into_)
      into_->reserve(into_->size() + 2 * lines);
    else
      detail_.lines.reserve(lines, characters);
  }

  // Closes a list that never got its bracket, so its items are kept. Inline, the rows are written
  // now, after the lines, and cleared, which leaves the returned detail empty. The detail is moved
  // out, so a reader serves one text.
  ReadableDetail finish() {
    closeList();
    if (into_) {
      for (const ReadableRow& row : detail_.rows) {
        separate();
        *into_ += row.label;
        *into_ += QStringView(u": ");
        *into_ += collapseSpaces(row.value);
      }
      detail_.rows.clear();
    }
    detail_.lines.squeeze();
    return std::move(detail_);
  }

private:
  // Needs into_ to be set. The first piece gets no separator even if the target already holds
  // text; parting it from that text is up to the caller.
  void separate() {
    if (!first_) *into_ += QStringView(u" \u00b7 ");
    first_ = false;
  }
  void addLine(QStringView line) {
    if (into_) {
      separate();
      *into_ += line;
    } else {
      detail_.lines += line;
    }
  }
  void addLine(QString& line) {
    if (into_) {
      separate();
      *into_ += line;
    } else {
      detail_.lines += line;
    }
  }
  // Makes a row just when the list has items and its key is not plumbing, but resets the state
  // either way; without an open list it does nothing.
  void closeList() {
    if (listKey_ && !items_.isEmpty() && !isPlumbingKey(*listKey_)) {
      detail_.rows += ReadableRow{humanizeKey(*listKey_), items_.join(QStringLiteral(", "))};
    }
    listKey_.reset();
    items_.clear();
  }

  // Not owned, and must outlive the reader. Null means that lines are collected in detail_
  // instead.
  QString* into_;
  bool first_ = true;
  ReadableDetail detail_;
  // Set while a list is open. It is a copy of the key, independent of the line it was read from.
  std::optional<QString> listKey_;
  QStringList items_;
};

}  // namespace

ReadableDetail lenientDetail(const QStringList& lines) {
  LenientReader reader;
  for (const QString& line : lines) reader.read(line);
  return reader.finish();
}

namespace {

// The <= lets the part after the last newline count as a line, in step with the count of newlines
// + 1. Empty text thus gives one empty line, which read() skips.
ReadableDetail readLenient(QStringView text, QString* into) {
  LenientReader reader(into);
  reader.expect(text.count(u'\n') + 1, text.size());
  for (qsizetype start = 0; start <= text.size();) {
    const qsizetype end = lineEnd(text, start);
    reader.read(text.sliced(start, end - start));
    start = end + 1;
  }
  return reader.finish();
}

}  // namespace

ReadableDetail lenientDetail(QStringView text) { return readLenient(text, nullptr); }

// The returned detail can be dropped, as its lines and rows have gone into the target.
void appendLenientInline(QStringView text, QString& into) { readLenient(text, &into); }

}  // namespace readable

using namespace readable;

namespace {

// What the key functions say about one key. Replies repeat the same few keys on every row, and
// working a key out takes several strings and a pattern match, so the answers are kept.
struct KeyFacts {
  QString label;
  // Not true together with reference: keyFacts() lets the reference win.
  bool plumbing = false;
  bool reference = false;
};

// Expects the snake() form. A key outside the table is put together from its words: "customer_id"
// gives "Customer ID".
QString labelOf(const QString& n) {
  const auto found = labels().constFind(n);
  if (found != labels().cend()) return *found;
  QStringList words;
  for (const QString& word : n.split(u'_', Qt::SkipEmptyParts)) {
    const bool capitals = word == u"id" || word == u"pnr" || word == u"utr" || word == u"upi";
    words += capitals ? word.toUpper() : word;
  }
  return capitalised(words.join(u' '));
}

// The reference points at the thread's last record, which the next call for another key
// overwrites. Copy what is needed before asking again.
const KeyFacts& keyFacts(QStringView view) {
  // Rows of one reply ask about the same key several times in a row: the last answer is kept apart.
  // One thread-local record: each thread-local costs a lookup when this code is a shared library.
  struct Cache {
    QString lastKey;
    KeyFacts lastFacts;
    QHash<QString, KeyFacts> known;
  };
  thread_local Cache cache;
  // The null test keeps an empty key from matching a record that has not been filled yet, since Qt
  // treats null and empty strings as equal.
  if (!cache.lastKey.isNull() && view == cache.lastKey) return cache.lastFacts;
  const QString k = view.toString();
  // From here on lastFacts must be set on either way out, or the next call would pair this key
  // with the facts of the one before.
  cache.lastKey = k;
  const auto found = cache.known.constFind(k);
  if (found != cache.known.cend()) {
    cache.lastFacts = *found;
    return cache.lastFacts;
  }
  // Bounded: a reply of unique keys costs a rebuild, not memory.
  if (cache.known.size() >= 4096) cache.known.clear();
  const QString n = snake(k);
  KeyFacts facts;
  facts.label = labelOf(n);
  // Worked out before plumbing, which depends on it: "order_id" ends in _id like "user_id", but
  // being a reference it is shown, while "user_id" is hidden.
  facts.reference = referenceKeyPattern().match(n).hasMatch();
  facts.plumbing = !facts.reference &&
                   (n == u"id" || n == u"ids" || n.endsWith(u"_id") || n.endsWith(u"_ids") || n.endsWith(u"_token") ||
                    n.endsWith(u"_cursor") || n.startsWith(u"include_") || plumbingKeys().contains(n));
  cache.known.insert(k, facts);
  cache.lastFacts = facts;
  return cache.lastFacts;
}

}  // namespace

namespace readable {

QString keyLabel(QStringView k) { return keyFacts(k).label; }

bool plumbingKey(QStringView k) { return keyFacts(k).plumbing; }

bool referenceKey(QStringView k) { return keyFacts(k).reference; }

}  // namespace readable

QString humanizeKey(const QString& k) { return keyFacts(k).label; }

bool isReferenceKey(const QString& k) { return keyFacts(k).reference; }

bool isPlumbingKey(const QString& k) { return keyFacts(k).plumbing; }

// The table wins; otherwise runs of underscores and dashes become one space and the first letter a
// capital, so "my-tool_kit" gives "My tool kit".
QString toolkitName(const QString& slug) {
  const QString lower = trim(slug).toLower();
  const auto found = toolkitNames().constFind(lower);
  if (found != toolkitNames().cend()) return *found;
  QString spaced;
  spaced.reserve(lower.size());
  for (qsizetype i = 0; i < lower.size();) {
    if (lower.at(i) == u'_' || lower.at(i) == u'-') {
      while (i < lower.size() && (lower.at(i) == u'_' || lower.at(i) == u'-')) ++i;
      spaced += u' ';
    } else {
      spaced += lower.at(i++);
    }
  }
  // Trimmed before capitalising: "_notes" has become " notes", and the capital would otherwise
  // fall on the space.
  return capitalised(trim(spaced));
}

}  // namespace vemba
