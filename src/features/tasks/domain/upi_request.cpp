/*
 * Reads a UPI link into payee address, payee name and amount, and rebuilds it for a chosen payment
 * app. Parsing runs from JSON to the raw link and then to its query pairs, and one bad escape in
 * the query rejects the whole request. The trimmed link is kept beside the decoded fields, because
 * the app link reuses its raw query instead of encoding the fields again. The amount stays text
 * until a label is wanted, so an unreadable one costs the label but not the request.
 */
#include "features/tasks/domain/upi_request.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent escapes decoded strictly as UTF-8; none for a malformed escape or bytes that are no UTF-8.
std::optional<QString> percentDecode(const QString& text, bool plusIsSpace) {
  const QByteArray raw = text.toUtf8();
  QByteArray bytes;
  bytes.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '%') {
      // Both digits must still be there: "%4" at the end of the text fails here, while "%41"
      // passes and gives "A".
      if (i + 2 >= raw.size()) return std::nullopt;
      const int high = hexValue(raw[i + 1]);
      const int low = hexValue(raw[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      bytes.append(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      bytes.append(' ');
    } else {
      bytes.append(c);
    }
  }
  // Stateless makes a sequence cut off at the end an error instead of holding it for a next call.
  // The conversion runs when the result is assigned to a QString, so hasError() has to be asked
  // after that.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return decoded;
}

const QRegularExpression& escapePattern() {
  static const QRegularExpression pattern(QStringLiteral("%[0-9A-Fa-f]{2}"));
  return pattern;
}

// The name arrives decoded once by fromUri, and up to two more rounds follow: "A%2520B" becomes
// "A%20B", then "A B". A plus is literal by now, so it is kept. If a round fails, the text from
// before it stands.
QString readablePayee(QString text) {
  text = text.trimmed();
  for (int round = 0; round < 2 && escapePattern().match(text).hasMatch(); ++round) {
    const std::optional<QString> decoded = percentDecode(text, false);
    if (!decoded) break;
    text = decoded->trimmed();
  }
  return text;
}

const QRegularExpression& schemePattern() {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*$"));
  return pattern;
}

}  // namespace

std::optional<UpiRequest> UpiRequest::parse(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  return fromUri(readString(object, "uri"));
}

std::optional<UpiRequest> UpiRequest::fromUri(const QString& text) {
  const QString uri = text.trimmed();
  if (uri.isEmpty()) return std::nullopt;
  const qsizetype colon = uri.indexOf(u':');
  if (colon <= 0) return std::nullopt;
  const QString scheme = uri.left(colon);
  if (!schemePattern().match(scheme).hasMatch() || scheme.toLower() != QStringLiteral("upi")) return std::nullopt;
  // No blanks or controls inside an address.
  for (QChar c : uri)
    if (c.isSpace() || c.category() == QChar::Other_Control) return std::nullopt;
  // The fragment goes before the split, so "am=10#x" yields "10".
  QString query;
  if (const qsizetype mark = uri.indexOf(u'?'); mark >= 0) {
    query = uri.mid(mark + 1);
    if (const qsizetype hash = query.indexOf(u'#'); hash >= 0) query.truncate(hash);
  }
  QString pa, pn, am;
  // Keys are compared after decoding and in exact case, and a repeated key replaces the earlier
  // value. A pair without "=" has an empty value. Unknown keys are skipped, but they too must
  // decode.
  for (const QString& pair : query.split(u'&', Qt::SkipEmptyParts)) {
    const qsizetype equals = pair.indexOf(u'=');
    const std::optional<QString> key = percentDecode(equals < 0 ? pair : pair.left(equals), true);
    const std::optional<QString> value = percentDecode(equals < 0 ? QString() : pair.mid(equals + 1), true);
    if (!key || !value) return std::nullopt;
    if (*key == u"pa") pa = *value;
    else if (*key == u"pn") pn = *value;
    else if (*key == u"am") am = *value;
  }
  // The blank check above saw only the raw link; "pa=%20" or "pa=+" turns blank on decoding and is
  // caught here.
  pa = pa.trimmed();
  if (pa.isEmpty()) return std::nullopt;
  return UpiRequest{uri, pa, readablePayee(pn), am.trimmed()};
}

// "1234567.5" is fixed to "1234567.50" and labelled "₹12,34,567.50". Finiteness needs its own
// test, since "nan" parses as a number and NaN <= 0 is false.
std::optional<QString> UpiRequest::amountLabel() const {
  bool ok = false;
  const double value = amount.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value <= 0) return std::nullopt;
  const QString fixed = QString::number(value, 'f', 2);
  const qsizetype point = fixed.indexOf(u'.');
  return QStringLiteral("₹") + indianGroups(fixed.left(point)) + u'.' + fixed.mid(point + 1);
}

// For 1234567, "567" is split off, then "34", and the remaining "12" ends the loop and goes in
// front. The input must be bare digits, as a sign or point would be counted as one.
QString UpiRequest::indianGroups(const QString& digits) {
  if (digits.size() <= 3) return digits;
  QStringList groups{digits.right(3)};
  QString rest = digits.left(digits.size() - 3);
  while (rest.size() > 2) {
    groups.prepend(rest.right(2));
    rest.chop(2);
  }
  if (!rest.isEmpty()) groups.prepend(rest);
  return groups.join(u',');
}

namespace upi_apps {

// Rows are indexed by the enum's value, so their order must match UpiApp. The table is static, so
// the returned reference stays valid.
const UpiAppInfo& info(UpiApp app) {
  static const UpiAppInfo table[] = {
      {QStringLiteral("googlePay"), QStringLiteral("Google Pay"), QStringLiteral("tez"), QStringLiteral("upi/pay"),
       QStringLiteral("gpay"), 0xFFFFFFFFu, 0xFF1A73E8u, QStringLiteral("G Pay")},
      {QStringLiteral("phonePe"), QStringLiteral("PhonePe"), QStringLiteral("phonepe"), QStringLiteral("pay"),
       QStringLiteral("phonepe"), 0xFF5F259Fu, 0xFFFFFFFFu, QString::fromUtf16(u"\u092A\u0947")},
      {QStringLiteral("paytm"), QStringLiteral("Paytm"), QStringLiteral("paytmmp"), QStringLiteral("upi/pay"),
       QStringLiteral("paytm"), 0xFFFFFFFFu, 0xFF00BAF2u, QStringLiteral("paytm")},
      {QStringLiteral("cred"), QStringLiteral("CRED"), QStringLiteral("credpay"), QStringLiteral("upi/pay"),
       QStringLiteral("cred"), 0xFF000000u, 0xFFFFFFFFu, QStringLiteral("CRED")},
      {QStringLiteral("other"), QStringLiteral("Any UPI app"), QStringLiteral("upi"), QStringLiteral("pay"), QString(),
       0xFFFFFFFFu, 0x8A000000u, QStringLiteral("UPI")},
  };
  return table[static_cast<int>(app)];
}

QList<UpiApp> forPlatform() { return {UpiApp::googlePay, UpiApp::phonePe, UpiApp::paytm, UpiApp::cred}; }

QString uriFor(UpiApp app, const UpiRequest& request) {
  const UpiAppInfo& entry = info(app);
  const qsizetype mark = request.uri.indexOf(u'?');
  const QString query = mark < 0 ? QString() : request.uri.mid(mark + 1);
  QString out = entry.scheme + QStringLiteral("://") + entry.path;
  if (!query.isEmpty()) out += u'?' + query;
  return out;
}

}  // namespace upi_apps

}  // namespace vemba
