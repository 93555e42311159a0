/*
 * Maps a MIME type to what the user sees of a file and to the name it gets on disk. One table
 * feeds both labels and extensions, so a new row there also widens what MediaFiles may hand to the
 * system opener. Icons are chosen by tests of their own and need a separate change. Table lookups
 * are exact: "text/plain; charset=utf-8" counts as unknown.
 */
#include "features/media/domain/file_kind.h"

#include <QHash>

#include <cmath>

namespace vemba {

namespace {

const QString kWordMime = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
const QString kSlidesMime = QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation");
const QString kSheetMime = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

struct KindRow {
  QString label;
  QString extension;
};

const QHash<QString, KindRow>& kinds() {
  static const QHash<QString, KindRow> table = {
      {QStringLiteral("application/pdf"), {QStringLiteral("PDF"), QStringLiteral("pdf")}},
      {kWordMime, {QStringLiteral("Word"), QStringLiteral("docx")}},
      {kSlidesMime, {QStringLiteral("PowerPoint"), QStringLiteral("pptx")}},
      {kSheetMime, {QStringLiteral("Excel"), QStringLiteral("xlsx")}},
      {QStringLiteral("text/csv"), {QStringLiteral("CSV"), QStringLiteral("csv")}},
      {QStringLiteral("text/plain"), {QStringLiteral("Text"), QStringLiteral("txt")}},
      {QStringLiteral("image/jpeg"), {QStringLiteral("Photo"), QStringLiteral("jpg")}},
      {QStringLiteral("image/png"), {QStringLiteral("Photo"), QStringLiteral("png")}},
      {QStringLiteral("image/webp"), {QStringLiteral("Photo"), QStringLiteral("webp")}},
  };
  return table;
}

}  // namespace

QString FileKind::label(const QString& mime) {
  // Covers image types without a row too: image/gif is labelled a photo but has no extension.
  if (mime.startsWith(QLatin1String("image/"))) return QStringLiteral("Photo");
  const auto it = kinds().constFind(mime);
  return it == kinds().constEnd() ? QStringLiteral("File") : it->label;
}

// Kilobytes are rounded up so that a tiny file never shows as 0: 1 byte gives "1 KB" and 1025
// bytes "2 KB". From 1 MiB there is one decimal, so 1572864 bytes gives "1.5 MB", and from 10 MiB
// whole numbers. A size below 1 gives an empty string, which caption leaves out.
QString FileKind::size(qint64 bytes) {
  constexpr qint64 mebibyte = 1024 * 1024;
  if (bytes < 1) return {};
  if (bytes < mebibyte) return QString::number((bytes + 1023) / 1024) + QStringLiteral(" KB");
  const double mb = static_cast<double>(bytes) / mebibyte;
  if (mb >= 10) return QString::number(std::llround(mb)) + QStringLiteral(" MB");
  return QString::number(mb, 'f', 1) + QStringLiteral(" MB");
}

QString FileKind::caption(const QString& mime, qint64 bytes) {
  const QString shown = size(bytes);
  return shown.isEmpty() ? label(mime) : label(mime) + QStringLiteral(" · ") + shown;
}

QString FileKind::iconFor(const QString& mime) {
  if (mime == QLatin1String("application/pdf")) return QStringLiteral("picture_as_pdf");
  if (mime == kWordMime || mime == QLatin1String("text/plain")) return QStringLiteral("description");
  if (mime == kSlidesMime) return QStringLiteral("slideshow");
  if (mime == kSheetMime || mime == QLatin1String("text/csv")) return QStringLiteral("table_chart");
  return QStringLiteral("insert_drive_file");
}

QString extensionFor(const QString& mime) {
  const auto it = kinds().constFind(mime);
  // Empty for an unknown type: openableName then refuses the file and safeFileName adds no
  // extension.
  return it == kinds().constEnd() ? QString() : it->extension;
}

// For the id "m1", the name "My report.final.pdf" and application/pdf, the stem is "My
// report.final" and the result "m1-My_report.final.pdf".
QString safeFileName(const QString& mediaId, const QString& name, const QString& mime) {
  // The stem: the name without its own extension (the type decides that), then every character
  // outside the allow-list becomes "_".
  QString stem = name;
  const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
  // A leading dot doesn't start an extension, so ".env" is kept whole as the stem.
  if (dot > 0) stem.truncate(dot);
  // The id in front keeps files of the same name apart; a blank stem gives "m1-file".
  QString joined = mediaId + QLatin1Char('-') + (stem.trimmed().isEmpty() ? QStringLiteral("file") : stem);
  QString out;
  out.reserve(joined.size());
  for (QChar c : joined) {
    // Only ASCII passes, so an accented letter becomes "_" and a character outside the 16-bit
    // range becomes two.
    const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                         (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                         c == QLatin1Char('_') || c == QLatin1Char('.');
    out.append(allowed ? c : QLatin1Char('_'));
  }
  while (out.contains(QLatin1String(".."))) out.replace(QLatin1String(".."), QLatin1String("_"));
  while (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('-'))) out[0] = QLatin1Char('_');
  // Cut before the extension is added, so a long name can't lose it. The cut may leave a dot at
  // the end, which is why trailing dots are removed after it.
  out.truncate(120);
  while (out.endsWith(QLatin1Char('.'))) out.chop(1);
  if (out.isEmpty()) out = QStringLiteral("file");
  const QString ext = extensionFor(mime);
  return ext.isEmpty() ? out : out + QLatin1Char('.') + ext;
}

}  // namespace vemba
