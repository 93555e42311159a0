/*
 * Downloads and opens documents through MediaFiles against a local fake server, then checks the
 * files on disk, the requests made and the URLs handed to the opener. The fixture wires server,
 * container, temporary folder and a recording opener together, and its finish helper drives a task
 * to its end. The last test is separate: it decodes pictures from memory and checks the resulting
 * sizes.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "core/network/api_providers.h"
#include "features/media/data/image_decode.h"
#include "features/media/data/media_files.h"
#include "features/media/presentation/media_providers.h"
#include "support/fake_backend.h"
#include "support/media_backend.h"
#include "support/scripted_tokens.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

// Opening and saving documents the server names, against a real server on 127.0.0.1.
class MediaFilesTest : public ::testing::Test {
protected:
  MediaFilesTest()
      : media(backend),
        container({authTokenProvider.overrideWithValue(std::make_shared<ScriptedTokens>()),
                   apiBaseUrlProvider.overrideWithValue(backend.url().toString(QUrl::StripTrailingSlash))}),
        folder(root.path() + QStringLiteral("/media")),
        files(container.read(mediaApiProvider), folder, [this](const QUrl& url) {
          // Records the URL in place of launching a program, and returns true as an opener that
          // succeeded.
          opened << url;
          return true;
        }) {}

  template <class T>
  auto finish(QCoro::Task<T> task) {
    auto out = testing::start(std::move(task));
    // Waiting this way keeps the event loop turning, which the network replies need. After five
    // seconds the check fails, but the outcome is still returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return out->done; }, 5000));
    return out;
  }

  // Members are built in this order: the server comes before the container that takes its URL, and
  // the folder and list before the files object that uses them.
  FakeBackend backend;
  MediaBackend media;
  Container container;
  QTemporaryDir root;
  QString folder;
  QList<QUrl> opened;
  MediaFiles files;
};

TEST_F(MediaFilesTest, ServerNamesNeverLeaveThePrivateFolder) {
  struct Case {
    QString id;
    QString name;
    QString mime;
  };
  const QList<Case> cases = {
      {"../../x", "report.pdf", "application/pdf"},
      {"m1", "a/../../.bashrc", "text/plain"},
      {"m3", "..", "text/plain"},
      {"m2", "/etc/passwd", "text/plain"},
  };
  for (const Case& c : cases) {
    media.store(c.id, "content", c.mime);
    auto out = finish(files.download(MediaRef{c.id, c.name, c.mime, 0, 0, 7}));
    ASSERT_TRUE(out->value) << c.id.toStdString();
    const QFileInfo written(*out->value);
    // absolutePath() of a file is its directory, so equality means the file lies directly in the
    // folder, not in a subfolder.
    EXPECT_EQ(written.absolutePath(), QDir(folder).absolutePath()) << out->value->toStdString();
    EXPECT_FALSE(written.fileName().startsWith(QLatin1Char('.')));
    QFile file(*out->value);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "content");
  }
  // An id that would resolve to another path of the API is not fetched at all.
  for (const QString id : {"..", "."}) EXPECT_TRUE(finish(files.download(MediaRef{id, "a", "text/plain", 0, 0, 1}))->error);
  for (const BackendRequest& r : backend.requests()) EXPECT_TRUE(r.path.startsWith("/v1/media/")) << r.path.toStdString();
  EXPECT_FALSE(QFileInfo::exists(root.path() + QStringLiteral("/x-report.pdf")));
  // Hidden entries are listed as well, so a stray dot file beside the folder would show up here.
  EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"media"});
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
  // The mask drops the file type bits; what remains must be exactly read, write and enter for the
  // owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(MediaFilesTest, AnExistingFileOrLinkIsNeverWrittenThrough) {
  // The fixture only names the folder, so it has to exist before a link can be placed in it.
  QDir().mkpath(folder);
  const QString outside = root.path() + QStringLiteral("/victim");
  QFile victim(outside);
  ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
  victim.write("keep");
  victim.close();
  // A link planted under the name the download would take.
  ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/m1-notes.txt")));
  media.store("m1", "new", "text/plain");
  auto out = finish(files.download(MediaRef{"m1", "notes.txt", "text/plain", 0, 0, 3}));
  ASSERT_TRUE(out->value);
  // The name joins id and file name, m1-notes.txt; the link already holds it, so the download
  // takes a number before the extension.
  EXPECT_EQ(QFileInfo(*out->value).fileName(), "m1-notes-1.txt");
  ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
  EXPECT_EQ(victim.readAll(), "keep");
}

TEST_F(MediaFilesTest, OnlyKnownDocumentKindsGoToTheOpener) {
  media.store("m1", "%PDF-1.7", "application/pdf");
  media.store("m2", "[Desktop Entry]\nExec=sh", "application/x-desktop");
  media.store("m3", "#!/bin/sh", "application/x-sh");
  EXPECT_FALSE(finish(files.open(MediaRef{"m1", "a.pdf", "application/pdf", 0, 0, 8}))->error);
  for (const QString id : {"m2", "m3"}) {
    // The reference carries the same type the server stores, so the refusal comes from the kind of
    // document, not from a mismatch.
    const QString mime = media.stored().value(id).mime;
    EXPECT_TRUE(finish(files.open(MediaRef{id, "run.desktop", mime, 0, 0, 0}))->error) << id.toStdString();
  }
  // Only the PDF reached the opener; stopping here also protects first() below from an empty list.
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened.first().toLocalFile().endsWith(QStringLiteral(".pdf")));
}

TEST_F(MediaFilesTest, ASecondOpenWhileTheFirstRunsDoesNothing) {
  media.store("m1", "%PDF-1.7", "application/pdf");
  // Started but not awaited, so this open is still under way when the next line asks for the same
  // file.
  auto first = testing::start(files.open(MediaRef{"m1", "a.pdf", "application/pdf", 0, 0, 8}));
  auto second = finish(files.open(MediaRef{"m1", "a.pdf", "application/pdf", 0, 0, 8}));
  EXPECT_TRUE(second->done);
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->done; }, 5000));
  // One request for two calls shows that the second did not download either.
  EXPECT_EQ(backend.requestsTo("GET", "/v1/media/m1").size(), 1);
  EXPECT_EQ(opened.size(), 1);
  // Once finished, the same file opens again.
  finish(files.open(MediaRef{"m1", "a.pdf", "application/pdf", 0, 0, 8}));
  EXPECT_EQ(opened.size(), 2);
}

QByteArray jpeg(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 80);
  return bytes;
}

TEST(ImageDecode, DecodesAtTheShownSizeAndRefusesHugeClaims) {
  const QByteArray photo = jpeg(QSize(4000, 3000));
  // The picture fits inside the box: 240 / 4000 = 0.06, and 3000 x 0.06 = 180. Expanding covers
  // the box instead: 240 / 3000 = 0.08, and 4000 x 0.08 = 320.
  EXPECT_EQ(decodeImage(photo, QSize(240, 240)).size(), QSize(240, 180));
  EXPECT_EQ(decodeImage(photo, QSize(240, 240), Qt::KeepAspectRatioByExpanding).size(), QSize(320, 240));
  EXPECT_EQ(decodeImage(jpeg(QSize(100, 50)), QSize(240, 240)).size(), QSize(100, 50));  // never enlarged
  EXPECT_TRUE(decodeImage("not a picture", QSize(96, 96)).isNull());
  // A PNG header claiming 60000 x 60000 pixels is refused before any decoding.
  QByteArray bomb("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\xEA\x60\0\0\xEA\x60\x08\x02\0\0\0", 29);
  // The length is passed explicitly because the bytes contain zeros, which would end a C string
  // early. No target size is given, so the refusal cannot depend on one.
  EXPECT_TRUE(decodeImage(bomb, QSize()).isNull());
}

}  // namespace
}  // namespace vemba
