/*
 * Decides from a file's leading bytes, helped by the extension of its name, whether it may be
 * attached and under which media type, and works out how long a transfer may take. check runs the
 * sniffing first and the size limit second, so a caller gets either a type with an empty refusal
 * or no type with a text to show.
 */
#include "features/media/domain/media_rules.h"

#include <QHash>

namespace vemba::MediaRules {

namespace {

// The size test has to come first, because sliced requires the range to lie inside the array; a
// file shorter than the signature just does not match.
bool startsWith(const QByteArray& bytes, QByteArrayView signature, qsizetype at = 0) {
  return bytes.size() >= at + signature.size() && QByteArrayView(bytes).sliced(at, signature.size()) == signature;
}

const QByteArrayView kCompound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

}  // namespace

std::optional<QString> sniffMime(const QByteArray& bytes, const QString& fileName) {
  if (startsWith(bytes, QByteArrayView("\xFF\xD8\xFF", 3))) return QStringLiteral("image/jpeg");
  if (startsWith(bytes, QByteArrayView("\x89PNG\r\n\x1A\n", 8))) return QStringLiteral("image/png");
  // RIFF is a container that other formats such as WAV share, so the tag at offset 8 must match as
  // well.
  if (startsWith(bytes, "RIFF") && startsWith(bytes, "WEBP", 8)) return QStringLiteral("image/webp");
  if (startsWith(bytes, "%PDF-")) return QStringLiteral("application/pdf");

  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
  // These signatures only identify a container, so the extension picks the Office kind: a zip
  // named report.docx passes as Word, while report.zip is refused.
  if (startsWith(bytes, QByteArrayView("PK\x03\x04", 4)) || startsWith(bytes, kCompound)) {
    static const QHash<QString, QString> office = {
        {QStringLiteral("docx"), QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QStringLiteral("pptx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation")},
        {QStringLiteral("xlsx"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
    };
    const auto it = office.constFind(ext);
    if (it == office.constEnd()) return std::nullopt;
    return *it;
  }
  static const QStringList texts = {QStringLiteral("csv"), QStringLiteral("txt"), QStringLiteral("text"),
                                    QStringLiteral("md"), QStringLiteral("log")};
  if (texts.contains(ext)) {
    // A NUL byte in the probed start marks the content as binary. first() may not ask for more
    // than the array holds, hence the min.
    if (QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), kTextProbeBytes)).contains('\0'))
      return std::nullopt;
    return ext == QLatin1String("csv") ? QStringLiteral("text/csv") : QStringLiteral("text/plain");
  }
  return std::nullopt;
}

bool isOldOffice(const QByteArray& bytes) { return startsWith(bytes, kCompound); }

bool isDocument(const QString& mime) { return !mime.startsWith(QLatin1String("image/")); }

std::chrono::milliseconds transferDeadline(qint64 byteCount) {
  constexpr qint64 mebibyte = 1024 * 1024;
  // Rounds up to whole mebibytes: 1 byte counts as one and gives 40 s, 20 MiB gives 230 s, and a
  // zero or negative count leaves the base 30 s.
  const qint64 started = byteCount <= 0 ? 0 : (byteCount + mebibyte - 1) / mebibyte;
  return std::chrono::seconds(30 + 10 * started);
}

Checked check(const QByteArray& bytes, const QString& fileName) {
  std::optional<QString> mime = sniffMime(bytes, fileName);
  if (!mime) return {std::nullopt, isOldOffice(bytes) ? kOldOffice : kWrongKind};
  if (bytes.size() > kMaxFileBytes) return {std::nullopt, kTooLarge};
  return {std::move(mime), QString()};
}

}  // namespace vemba::MediaRules
