/*
 * Reads the server's mail JSON into plain values and derives the texts the mail screen shows from
 * them: sender name and address, title, file size, the HTML document around a body and the local
 * name of an attachment. MailOpened::fromJson is the outer entry; it checks the reply's shape and
 * passes the mail object to MailView::fromJson, which reads the attachments in turn. The functions
 * keep no state beyond compiled patterns and one constant, and their results depend on their
 * arguments alone.
 */
#include "features/mail/domain/mail_view.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <cmath>

#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

// A JSON number, a real one cut toward zero; anything else (a numeric text too) is no size.
std::optional<qint64> sizeOf(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto it = json.find("size");
  if (it == json.end()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto v = it->get<std::uint64_t>();
    // An unsigned value above the signed range is held at its top, since the plain cast would turn
    // it negative.
    return v > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                              : static_cast<qint64>(v);
  }
  if (it->is_number_integer()) return it->get<qint64>();
  if (it->is_number_float()) {
    const double v = it->get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    // The bounds lie a little inside the qint64 range, which ends near 9.223e18. Casting a double
    // outside that range is undefined behaviour, so large values are clamped before the cast
    // below.
    if (v >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (v <= -9.2e18) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(v));
  }
  return std::nullopt;
}

}  // namespace

MailFile MailFile::fromJson(const Json& json) {
  return MailFile{readString(json, "id"), readString(json, "name"), readStringOrNull(json, "mime"), sizeOf(json)};
}

MailView MailView::fromJson(const Json& json) {
  MailView m;
  m.id = readString(json, "id");
  m.threadId = readString(json, "threadId");
  m.mailbox = readString(json, "mailbox");
  m.from = readString(json, "from");
  m.to = readString(json, "to");
  m.cc = readString(json, "cc");
  m.subject = readString(json, "subject");
  m.html = readString(json, "html");
  m.at = readDateOrNull(json, "at");
  m.remoteImages = readInt(json, "remoteImages");
  m.tooLarge = readBool(json, "tooLarge");
  if (json.is_object())
    if (const auto it = json.find("files"); it != json.end())
      for (const Json& file : asJsonList(*it)) m.files.append(MailFile::fromJson(file));
  return m;
}

QString MailView::senderName() const { return nameOf(from); }

QString MailView::senderAddress() const { return vemba::senderAddress(from); }

MailOpened MailOpened::fromJson(const Json& json) {
  const Json& reply = asJson(json);
  const auto it = reply.find("mail");
  // A null value standing in for a missing "mail": asJson() then treats an absent key just like a
  // value that is not an object.
  static const Json none;
  return MailOpened{std::make_shared<const MailView>(MailView::fromJson(asJson(it == reply.end() ? none : *it)))};
}

// Cuts one bracketed address off the end, then drops the quotes. When that leaves nothing, as with
// a header that is only a bracketed address, the whole trimmed text is the name, so a header with
// any visible text gives a name that is not empty.
QString nameOf(const QString& from) {
  static const QRegularExpression trailingAddress(QStringLiteral("\\s*<[^>]*>\\s*$"));
  QString name = from;
  const QRegularExpressionMatch m = trailingAddress.match(name);
  if (m.hasMatch()) name.remove(m.capturedStart(), m.capturedLength());
  name.remove(QLatin1Char('"'));
  name = name.trimmed();
  return name.isEmpty() ? from.trimmed() : name;
}

QString senderAddress(const QString& from) {
  static const QRegularExpression inBrackets(QStringLiteral("<([^<>]+)>\\s*$"));
  const QRegularExpressionMatch m = inBrackets.match(from);
  if (m.hasMatch()) return m.captured(1);
  const QString trimmed = from.trimmed();
  return trimmed.contains(QLatin1Char('@')) ? trimmed : QString();
}

QString mailTitle(const QString& subject) {
  const QString trimmed = subject.trimmed();
  return trimmed.isEmpty() ? QStringLiteral("(no subject)") : trimmed;
}

QString fileSize(std::optional<qint64> size) {
  if (!size || *size <= 0) return QString();
  constexpr qint64 mb = 1'048'576;
  // Rounds up to whole kilobytes: 1 byte gives (1 + 1023) / 1024 = 1 KB, and 1'048'575 bytes give
  // 1024 KB. One byte more takes the line below and reads 1.0 MB.
  if (*size < mb) return QString::number((*size + 1023) / 1024) + QStringLiteral(" KB");
  return QString::number(static_cast<double>(*size) / mb, 'f', 1) + QStringLiteral(" MB");
}

QString cssColor(const QColor& colour) {
  const QRgb rgb = colour.rgb();
  // Padded with zeros to six digits; without that, pure blue would come out as #ff instead of
  // #0000ff.
  return QStringLiteral("#%1").arg(rgb & 0xffffff, 6, 16, QLatin1Char('0'));
}

// Puts the mail's HTML in as markup, unescaped, after the policy that governs it. Inline styles
// are allowed because mails carry their layout in them; scripts fall under default-src 'none'.
// MailScreen compares whole documents to decide whether a body view can stay, so equal arguments
// must give equal text.
QString mailDocument(const QString& html, bool images, const QString& background) {
  return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\">"
                        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src ") +
         (images ? QStringLiteral("data: https:") : QStringLiteral("data:")) +
         QStringLiteral("; style-src 'unsafe-inline'; font-src data:\"><style>body{margin:0;padding:16px 20px 24px;"
                        "font:15px/1.55 -apple-system,Roboto,sans-serif;overflow-wrap:anywhere;color:#1d1d1f;"
                        "background:") +
         background + QStringLiteral("}img{max-width:100%;height:auto}table{max-width:100%}</style></head><body>") + html +
         QStringLiteral("</body></html>");
}

QString mailTempName(const QString& fileId, const QString& name) {
  // The hash keeps two attachments of the same name apart. Together with the dash it is 13
  // characters long, a length MailFiles::run relies on to cut it off again.
  const QString digits =
      QString::fromLatin1(QCryptographicHash::hash(fileId.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
  QString safe = name;
  for (const QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')}) safe.replace(c, QLatin1Char('_'));
  if (safe.isEmpty()) safe = QStringLiteral("file");
  // Whole characters go from the front (a surrogate pair stays together) until the end fits; counted
  // once, so a server's megabyte of name costs one pass.
  qsizetype bytes = safe.toUtf8().size();
  qsizetype from = 0;
  // The front is dropped rather than the end so the extension survives: an ASCII name of 250 bytes
  // loses its first 50 characters.
  while (bytes > 200 && from < safe.size()) {
    const qsizetype units = safe.at(from).isHighSurrogate() && from + 1 < safe.size() ? 2 : 1;
    bytes -= QStringView(safe).mid(from, units).toUtf8().size();
    from += units;
  }
  return digits + QLatin1Char('-') + safe.mid(from);
}

}  // namespace vemba
