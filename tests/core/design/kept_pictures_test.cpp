#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>

#include "core/design/kept_pictures.h"

namespace vemba {
namespace {

struct KeptPicturesTest : ::testing::Test {
  void SetUp() override { KeptPictures::keepIn(dir.path()); }
  void TearDown() override { KeptPictures::keepIn(QString()); }

  // The one file a kept picture was written to.
  QString keptFile() const {
    const QStringList all = keptFiles();
    return all.isEmpty() ? QString() : all.first();
  }
  QStringList keptFiles() const {
    QStringList all;
    for (QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) all.append(it.next());
    return all;
  }

  QTemporaryDir dir;
};

QImage picture(QImage::Format format, qreal dpr) {
  QImage image(37, 21, format);  // an odd width: rows of 8-bit formats are padded
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(200, 40, 90, 180));
  painter.drawEllipse(QRectF(2.5, 1.5, 30, 17));
  painter.end();
  image.setDevicePixelRatio(dpr);
  image.setOffset(QPoint(7, -3));
  return image;
}

TEST_F(KeptPicturesTest, ReadsBackWhatWasKeptPixelForPixel) {
  for (const auto format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_Alpha8, QImage::Format_RGB32}) {
    const QImage kept = picture(format, 1.5);
    KeptPictures::keep(QStringLiteral("shape|%1").arg(format), kept);
    const QImage found = KeptPictures::find(QStringLiteral("shape|%1").arg(format));
    ASSERT_FALSE(found.isNull()) << format;
    EXPECT_EQ(found.format(), format);
    EXPECT_EQ(found, kept) << format;
    EXPECT_EQ(found.devicePixelRatio(), 1.5);
    EXPECT_EQ(found.offset(), QPoint(7, -3));
  }
  EXPECT_TRUE(KeptPictures::find(QStringLiteral("another shape")).isNull());
}

// A reduced blur cuts its picture in place from a larger one: its rows are longer than its width.
TEST_F(KeptPicturesTest, ReadsBackAPictureCutInPlaceFromALargerOne) {
  for (const auto format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_Alpha8}) {
    const QImage larger = picture(format, 1);
    const QImage cut(larger.constBits(), 30, 17, larger.bytesPerLine(), format);
    ASSERT_GT(cut.bytesPerLine(), QImage(30, 17, format).bytesPerLine());
    KeptPictures::keep(QStringLiteral("cut|%1").arg(format), cut);
    const QImage found = KeptPictures::find(QStringLiteral("cut|%1").arg(format));
    ASSERT_FALSE(found.isNull()) << format;
    EXPECT_EQ(found, cut) << format;
  }
}

// A found picture is its own: it stays as it was found when its file is replaced or removed, and drawing
// on it changes neither the file nor what is found next.
TEST_F(KeptPicturesTest, AFoundPictureOutlivesItsFileAndIsDrawnOnAlone) {
  const QImage kept = picture(QImage::Format_ARGB32_Premultiplied, 2);
  const QString key = QStringLiteral("shape");
  KeptPictures::keep(key, kept);
  const QImage found = KeptPictures::find(key);
  ASSERT_EQ(found, kept);

  QImage drawnOn = KeptPictures::find(key);
  QPainter(&drawnOn).fillRect(QRect(0, 0, 8, 8), Qt::green);
  EXPECT_EQ(KeptPictures::find(key), kept);
  EXPECT_EQ(found, kept);

  QImage other = kept.copy();
  other.fill(Qt::blue);
  KeptPictures::keep(key, other);
  EXPECT_EQ(found, kept);
  EXPECT_EQ(KeptPictures::find(key), other);

  ASSERT_TRUE(QFile::remove(keptFile()));
  EXPECT_EQ(found, kept);
  EXPECT_TRUE(KeptPictures::find(key).isNull());
}

TEST_F(KeptPicturesTest, KeepsNothingWithoutAFolderOrForAnIndexedPicture) {
  KeptPictures::keepIn(QString());
  KeptPictures::keep(QStringLiteral("k"), picture(QImage::Format_ARGB32_Premultiplied, 1));
  EXPECT_TRUE(KeptPictures::find(QStringLiteral("k")).isNull());
  KeptPictures::keepIn(dir.path());
  EXPECT_TRUE(KeptPictures::find(QStringLiteral("k")).isNull());
  KeptPictures::keep(QStringLiteral("k"),
                     picture(QImage::Format_ARGB32_Premultiplied, 1).convertToFormat(QImage::Format_Indexed8));
  EXPECT_TRUE(keptFile().isEmpty());
}

// A file that does not read as the picture is passed over (and the picture drawn again), never shown.
TEST_F(KeptPicturesTest, PassesOverAFileThatDoesNotReadAsAPicture) {
  const QImage kept = picture(QImage::Format_ARGB32_Premultiplied, 2);
  const std::vector<std::pair<const char*, std::function<void(QByteArray&)>>> damages = {
      {"cut short", [](QByteArray& b) { b.chop(5); }},
      {"longer", [](QByteArray& b) { b.append("xx"); }},
      {"header only", [](QByteArray& b) { b.truncate(20); }},
      {"empty", [](QByteArray& b) { b.clear(); }},
      {"another magic", [](QByteArray& b) { b[0] = 'X'; }},
      {"huge width", [](QByteArray& b) { b[8 + 3] = char(0x7f); }},
      {"zero height", [](QByteArray& b) { std::fill(b.begin() + 12, b.begin() + 16, char(0)); }},
      {"a format with a colour table", [](QByteArray& b) { b[16] = char(QImage::Format_Indexed8); }},
      {"rows of another length", [](QByteArray& b) { b[20] = char(b[20] + 4); }},
      {"no pixel ratio", [](QByteArray& b) { std::fill(b.begin() + 24, b.begin() + 32, char(0)); }},
  };
  for (const auto& [what, damage] : damages) {
    KeptPictures::keep(QStringLiteral("k"), kept);
    const QString file = keptFile();
    ASSERT_FALSE(file.isEmpty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    damage(bytes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    EXPECT_TRUE(KeptPictures::find(QStringLiteral("k")).isNull()) << what;
  }
}

// What other builds kept goes once this one keeps something, and never counts as this build's; other
// folders are left alone.
TEST_F(KeptPicturesTest, ForgetsWhatOtherBuildsKept) {
  const QDir root(dir.path());
  root.mkpath(QStringLiteral("0123456789abcdef"));
  QFile(root.filePath(QStringLiteral("0123456789abcdef/old"))).open(QIODevice::WriteOnly);
  root.mkpath(QStringLiteral("notes"));
  EXPECT_TRUE(KeptPictures::find(QStringLiteral("k")).isNull());
  EXPECT_FALSE(KeptPictures::holdsAny());
  EXPECT_TRUE(root.exists(QStringLiteral("0123456789abcdef")));
  KeptPictures::keep(QStringLiteral("k"), picture(QImage::Format_ARGB32_Premultiplied, 1));
  EXPECT_TRUE(KeptPictures::holdsAny());
  EXPECT_FALSE(root.exists(QStringLiteral("0123456789abcdef")));
  EXPECT_TRUE(root.exists(QStringLiteral("notes")));
  EXPECT_FALSE(KeptPictures::find(QStringLiteral("k")).isNull());
  KeptPictures::keepIn(QString());
  EXPECT_FALSE(KeptPictures::holdsAny());
}

// Only a start's pictures are kept (a window resized later would keep a shadow for every width), and what
// one build keeps stays within a bound, the oldest going first when a later run keeps more.
TEST_F(KeptPicturesTest, KeepsWhatAStartDrawsWithinABound) {
  const QImage small = picture(QImage::Format_ARGB32_Premultiplied, 1);
  KeptPictures::keep(QStringLiteral("drawn at the start"), small);
  KeptPictures::stopKeeping();
  KeptPictures::keep(QStringLiteral("drawn later"), small);
  EXPECT_FALSE(KeptPictures::find(QStringLiteral("drawn at the start")).isNull());
  EXPECT_TRUE(KeptPictures::find(QStringLiteral("drawn later")).isNull());

  KeptPictures::keepIn(dir.path());
  QImage big(512, 512, QImage::Format_ARGB32_Premultiplied);  // 1 MiB
  big.fill(Qt::red);
  const QDateTime start(QDate(2026, 1, 1), QTime(8, 0));
  for (int i = 0; i < 17; ++i) {
    const QStringList before = keptFiles();
    KeptPictures::keep(QStringLiteral("big %1").arg(i), big);
    for (const QString& file : keptFiles())
      if (!before.contains(file)) {
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadWrite));
        written.setFileTime(start.addSecs(i), QFileDevice::FileModificationTime);
      }
  }
  EXPECT_FALSE(KeptPictures::find(QStringLiteral("big 0")).isNull());
  KeptPictures::keepIn(dir.path());  // a later run
  KeptPictures::keep(QStringLiteral("new"), small);
  EXPECT_TRUE(KeptPictures::find(QStringLiteral("big 0")).isNull());
  EXPECT_TRUE(KeptPictures::find(QStringLiteral("big 1")).isNull());
  EXPECT_FALSE(KeptPictures::find(QStringLiteral("big 2")).isNull());
  EXPECT_FALSE(KeptPictures::find(QStringLiteral("big 16")).isNull());
  EXPECT_FALSE(KeptPictures::find(QStringLiteral("new")).isNull());
  EXPECT_FALSE(KeptPictures::find(QStringLiteral("drawn at the start")).isNull());
}

}  // namespace
}  // namespace vemba
