/*
 * Checks the functions that turn mail records into display text, file names and the HTML document
 * for the web view, without network, widgets or files. Most tests are tables or literal values of
 * input and expected output, so edge cases such as empty text, size limits and wrongly typed JSON
 * are fixed exactly. The strings are part of the contract: a change in rounding, naming or policy
 * text has to be made here too.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "core/utils/format_error.h"
#include "features/mail/domain/mail_view.h"

namespace vemba {
namespace {

TEST(MailSender, NameAndAddressComeFromTheHeaderAsWritten) {
  struct Case {
    QString from;
    QString name;
    QString address;
  };
  // A trailing part in angle brackets is the address, and the text before it, trimmed and without
  // its quotes, is the name. Without such a part the whole trimmed text is the name, and it also
  // serves as the address in the cases that contain an at sign; "Billing team" gets none.
  const QList<Case> cases = {
      {QStringLiteral("\"Ann Lee\" <ann@example.org>"), QStringLiteral("Ann Lee"), QStringLiteral("ann@example.org")},
      {QStringLiteral("Ann Lee <ann@example.org>  "), QStringLiteral("Ann Lee"), QStringLiteral("ann@example.org")},
      {QStringLiteral(" ann@example.org "), QStringLiteral("ann@example.org"), QStringLiteral("ann@example.org")},
      // Only an address in brackets: the name is the whole text, brackets and all.
      {QStringLiteral(" <ann@example.org>"), QStringLiteral("<ann@example.org>"), QStringLiteral("ann@example.org")},
      {QStringLiteral("Billing team"), QStringLiteral("Billing team"), QString()},
      {QStringLiteral("\"\""), QStringLiteral("\"\""), QString()},
      {QString(), QString(), QString()},
      // Only the trailing bracketed part counts.
      {QStringLiteral("<a@x.org> Ann"), QStringLiteral("<a@x.org> Ann"), QStringLiteral("<a@x.org> Ann")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nameOf(c.from), c.name) << c.from.toStdString();
    EXPECT_EQ(senderAddress(c.from), c.address) << c.from.toStdString();
  }
}

TEST(MailText, SubjectAndSizeLabels) {
  EXPECT_EQ(mailTitle(QStringLiteral("   ")), QStringLiteral("(no subject)"));
  EXPECT_EQ(mailTitle(QStringLiteral("  Hi  ")), QStringLiteral("Hi"));
  // Kilobytes round up, so 1,025 bytes read as 2 KB. Megabytes start at 1,048,576 and keep one
  // decimal: 1,572,864 / 1,048,576 = 1.5. A missing, zero or negative size has no label.
  const QList<std::pair<std::optional<qint64>, QString>> sizes = {
      {std::nullopt, QString()},          {0, QString()},
      {-5, QString()},                    {1, QStringLiteral("1 KB")},
      {1024, QStringLiteral("1 KB")},     {1025, QStringLiteral("2 KB")},
      {1'048'575, QStringLiteral("1024 KB")}, {1'048'576, QStringLiteral("1.0 MB")},
      {1'572'864, QStringLiteral("1.5 MB")}, {20'971'520, QStringLiteral("20.0 MB")},
  };
  for (const auto& [size, label] : sizes) EXPECT_EQ(fileSize(size), label) << (size ? *size : -1);
}

TEST(MailTempName, KeepsTheEndOfASafeNameAfterAStableDigest) {
  // The digest depends on the id alone: twelve hex digits, or thirteen characters with the dash
  // that follows. Two names for the same id therefore share their first thirteen characters.
  const QString digest = QString::fromLatin1(
      QCryptographicHash::hash(QByteArrayLiteral("f1"), QCryptographicHash::Sha1).toHex().left(12));
  EXPECT_EQ(mailTempName(QStringLiteral("f1"), QString()), digest + QStringLiteral("-file"));
  EXPECT_EQ(mailTempName(QStringLiteral("f1"), QStringLiteral("a/b\\c:d.pdf")), digest + QStringLiteral("-a_b_c_d.pdf"));
  EXPECT_EQ(mailTempName(QStringLiteral("f1"), QStringLiteral("x.pdf")).left(13),
            mailTempName(QStringLiteral("f1"), QStringLiteral("other")).left(13));
  const QString name = QString(296, QLatin1Char('n')) + QStringLiteral(".pdf");
  // The name has 296 + 4 = 300 characters and its last 200 are kept. Cutting from the front saves
  // the extension.
  EXPECT_EQ(mailTempName(QStringLiteral("f1"), name), digest + QLatin1Char('-') + name.right(200));
  // Two-byte letters count as two; a character never splits.
  const QString wide = QString(150, QChar(0x00e9)) + QStringLiteral(".txt");
  const QString kept = mailTempName(QStringLiteral("f1"), wide).mid(13);
  EXPECT_LE(kept.toUtf8().size(), 200);
  EXPECT_TRUE(wide.endsWith(kept));
  // The limit is 200 bytes of UTF-8. The extension takes 4, leaving 196 bytes or 98 two-byte
  // letters, and 98 + 4 = 102 characters.
  EXPECT_EQ(kept.size(), 102);
}

TEST(MailDocument, IsThePolicyAndStyleAroundTheBodyUnchanged) {
  // The colour is nearly transparent, yet the style gets plain #ffffff: the alpha value does not
  // reach the document.
  const QString off = mailDocument(QStringLiteral("<p>Hi</p>"), false, cssColor(QColor(255, 255, 255, 10)));
  EXPECT_EQ(off,
            QStringLiteral(
                "<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width, "
                "initial-scale=1\"><meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src "
                "data:; style-src 'unsafe-inline'; font-src data:\"><style>body{margin:0;padding:16px 20px 24px;"
                "font:15px/1.55 -apple-system,Roboto,sans-serif;overflow-wrap:anywhere;color:#1d1d1f;background:#ffffff}"
                "img{max-width:100%;height:auto}table{max-width:100%}</style></head><body><p>Hi</p></body></html>"));
  const QString on = mailDocument(QStringLiteral("<p>Hi</p>"), true, cssColor(QColor(1, 2, 3)));
  // Allowing images adds https as an image source and leaves the neighbouring directives in place.
  EXPECT_TRUE(on.contains(QStringLiteral("img-src data: https:; style-src")));
  EXPECT_TRUE(on.contains(QStringLiteral("background:#010203}")));
}

TEST(MailRecords, AreReadLeniently) {
  // Wrong types are converted or dropped field by field, and the record as a whole is still read.
  // A number becomes text and a count may come as text, but a flag must be a real boolean and a
  // size a real number.
  const MailView m = MailView::fromJson(Json{{"id", "m1"},
                                             {"threadId", "m0"},
                                             {"from", 42},
                                             {"at", "not a date"},
                                             {"remoteImages", "3"},
                                             {"tooLarge", "true"},
                                             {"files", Json::array({Json{{"id", "f"}, {"size", 10.9}},
                                                                    Json{{"id", "g"}, {"size", "12"}, {"mime", "a/b"}},
                                                                    "junk", nullptr})}});
  EXPECT_EQ(m.from, QStringLiteral("42"));
  EXPECT_FALSE(m.at);
  EXPECT_EQ(m.remoteImages, 3);
  EXPECT_FALSE(m.tooLarge);
  // Of the four entries only the two objects are kept; the string and the null are skipped.
  ASSERT_EQ(m.files.size(), 2);
  // A fractional size is cut down, not rounded: 10.9 becomes 10.
  EXPECT_EQ(m.files[0].size, 10);
  EXPECT_FALSE(m.files[1].size);
  EXPECT_EQ(m.files[1].mime, QStringLiteral("a/b"));
  // Earlier mails exist when a thread id is present and differs from the mail's own id; a mail
  // that started its thread has none.
  EXPECT_TRUE(m.hasEarlier());
  EXPECT_FALSE(MailView::fromJson(Json{{"id", "m1"}, {"threadId", "m1"}}).hasEarlier());
  EXPECT_FALSE(MailView::fromJson(Json{{"id", "m1"}}).hasEarlier());
  EXPECT_EQ(MailFile::fromJson(Json{{"size", 20'971'520}}).tooLarge(), false);
  EXPECT_EQ(MailFile::fromJson(Json{{"size", 20'971'521}}).tooLarge(), true);

  // The outer reply is strict where the mail inside is lenient: without an object under "mail"
  // there is nothing to show. An empty object is enough and gives empty fields.
  EXPECT_THROW(MailOpened::fromJson(Json::array()), FormatError);
  EXPECT_THROW(MailOpened::fromJson(Json{{"mail", 3}}), FormatError);
  EXPECT_THROW(MailOpened::fromJson(Json::object()), FormatError);
  EXPECT_EQ(MailOpened::fromJson(Json{{"mail", Json::object()}}).mail->subject, QString());
}

}  // namespace
}  // namespace vemba
