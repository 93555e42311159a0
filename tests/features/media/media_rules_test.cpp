/*
 * Checks the media rules that need no window or network, using tables of inputs and expected
 * answers. Bytes and a file name go in, and a type, a refusal, a deadline, a caption or a name for
 * storing comes out. The tests share only the constants and helpers at the top, so a new case is
 * usually one more table row.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "features/media/domain/file_kind.h"
#include "features/media/domain/media_rules.h"

namespace vemba {
namespace {

const QString kWord = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");

// Builds text-like content with a single zero byte, so a row can say exactly where the zero sits.
// The index must be below size.
QByteArray zeroAt(qsizetype size, qsizetype at) {
  QByteArray bytes(size, 'a');
  bytes[at] = '\0';
  return bytes;
}

TEST(MediaRules, TypeComesFromTheContent) {
  const QByteArray png("\x89PNG\r\n\x1A\n....", 12);
  const QByteArray zip("PK\x03\x04rest", 8);
  const QByteArray compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest", 12);
  struct Case {
    QByteArray bytes;
    QString name;
    std::optional<QString> mime;
  };
  // The RIFF rows pass a length because a QByteArray made from a plain C string ends at the first
  // zero and would keep four bytes. Content beats the name for the PNG, but a zip becomes a Word
  // type only with the docx name. A zero at index 100 rules text out, while one at 4096 or 5000
  // does not.
  const QList<Case> cases = {
      {png, "photo.txt", "image/png"},
      {QByteArray("\xFF\xD8\xFF", 3), "x", "image/jpeg"},
      {QByteArray("\xFF\xD8", 2), "x.jpg", std::nullopt},
      {QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), "a", "image/webp"},
      {QByteArray("RIFF\0\0\0\0WEB", 11), "a", std::nullopt},
      {QByteArray("%PDF-1.7"), "scan", "application/pdf"},
      {zip, "report.docx", kWord},
      {zip, "archive.zip", std::nullopt},
      {compound, "old.doc", std::nullopt},
      {compound, "old.docx", kWord},
      {QByteArray("plain words"), "notes.MD", "text/plain"},
      {zeroAt(6000, 5000), "data.csv", "text/csv"},
      {zeroAt(6000, 100), "data.csv", std::nullopt},
      {zeroAt(4097, 4096), "log.log", "text/plain"},
      {QByteArray("plain words"), "README", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(MediaRules::sniffMime(c.bytes, c.name), c.mime) << c.name.toStdString();
}

TEST(MediaRules, RefusalsNameTheReason) {
  const QByteArray compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest", 12);
  EXPECT_EQ(MediaRules::check(compound, "old.doc").refusal, MediaRules::kOldOffice);
  EXPECT_EQ(MediaRules::check(QByteArray("PK\x03\x04", 4), "a.zip").refusal, MediaRules::kWrongKind);

  // Exactly kMaxFileBytes is still accepted; the one byte appended below tips it over.
  QByteArray limit(MediaRules::kMaxFileBytes, 'a');
  EXPECT_EQ(MediaRules::check(limit, "big.txt").mime, QStringLiteral("text/plain"));
  limit.append('a');
  const MediaRules::Checked over = MediaRules::check(limit, "big.txt");
  EXPECT_FALSE(over.mime);
  EXPECT_EQ(over.refusal, MediaRules::kTooLarge);
}

TEST(MediaRules, TransferDeadlineGrowsPerStartedMebibyte) {
  using std::chrono::seconds;
  // The base is 30 seconds plus 10 for each started mebibyte: 1048577 bytes start a second one, so
  // 30 + 2 × 10 = 50.
  EXPECT_EQ(MediaRules::transferDeadline(0), seconds(30));
  EXPECT_EQ(MediaRules::transferDeadline(1), seconds(40));
  EXPECT_EQ(MediaRules::transferDeadline(1048576), seconds(40));
  EXPECT_EQ(MediaRules::transferDeadline(1048577), seconds(50));
}

TEST(FileKindTexts, SizesLabelsAndCaptions) {
  // Kilobytes round up, so 1025 bytes read as 2 KB. From 10 MB the decimal is dropped, and one
  // byte past 12 MB still reads 12 MB.
  const QList<std::pair<qint64, QString>> sizes = {
      {0, ""}, {1, "1 KB"}, {1025, "2 KB"}, {1048575, "1024 KB"}, {1048576, "1.0 MB"},
      {9961472, "9.5 MB"}, {10485760, "10 MB"}, {12 * 1048576 + 1, "12 MB"},
  };
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(FileKind::size(bytes), text) << bytes;
  EXPECT_EQ(FileKind::label("image/heic"), "Photo");
  EXPECT_EQ(FileKind::label("application/zip"), "File");
  EXPECT_EQ(FileKind::iconFor("application/zip"), FileKind::iconFor("application/x-unknown"));
  EXPECT_NE(FileKind::iconFor("application/pdf"), FileKind::iconFor("application/zip"));
  EXPECT_EQ(FileKind::caption("application/pdf", 240 * 1024), "PDF · 240 KB");
  EXPECT_EQ(FileKind::caption("application/pdf", 0), "PDF");
}

TEST(SafeFileName, OnlyAllowedCharactersAndAKnownExtension) {
  struct Case {
    QString id;
    QString name;
    QString mime;
    QString expected;
  };
  // The extension follows the type, not the given name, so run.sh loses its ending. In "../../x"
  // each ".." and each "/" becomes one underscore, which gives four before the x.
  const QList<Case> cases = {
      {"m1", "a/b:c.pdf", "application/pdf", "m1-a_b_c.pdf"},
      {"m1", "", "application/pdf", "m1-file.pdf"},
      {"../../x", "report.pdf", "application/pdf", "____x-report.pdf"},
      {"m2", "a/../../.bashrc", "text/plain", "m2-a_____.txt"},
      {".hidden", "run.sh", "application/x-sh", "_hidden-run"},
      {"m3", "launch.desktop", "application/x-desktop", "m3-launch"},
      {"m4", "ünï cödé.png", "image/png", "m4-_n__c_d_.png"},
  };
  // \z is used because $ would also match before a final newline. The pattern alone would let ".."
  // through, hence the separate check in the loop.
  const QRegularExpression allowed(QStringLiteral("\\A[A-Za-z0-9_][A-Za-z0-9._-]*\\z"));
  for (const Case& c : cases) {
    const QString name = safeFileName(c.id, c.name, c.mime);
    EXPECT_EQ(name, c.expected) << c.id.toStdString() << " " << c.name.toStdString();
    EXPECT_TRUE(allowed.match(name).hasMatch()) << name.toStdString();
    EXPECT_FALSE(name.contains(QStringLiteral(".."))) << name.toStdString();
  }
}

}  // namespace
}  // namespace vemba
