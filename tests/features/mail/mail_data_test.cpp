/*
 * Drives the mail API client and the attachment opener over HTTP against a local fake backend, and
 * checks the requests that arrive, the results that come back and the files left on disk. The
 * fixture seeds the backend, then builds a container whose overrides point the API at it and
 * replace the final open step with a lambda that records the address. A test starts a task, runs
 * the Qt event loop until it is done, then reads its value or error. Recorded requests, opened
 * addresses and folder entries add up within a test, so the order of its calls matters.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "core/network/api_exception.h"
#include "core/network/api_providers.h"
#include "core/network/download_refused.h"
#include "core/utils/error_text.h"
#include "core/utils/format_error.h"
#include "features/auth/data/account_data.h"
#include "features/mail/presentation/mail_providers.h"
#include "features/media/presentation/media_providers.h"
#include "support/fake_backend.h"
#include "support/in_memory_preference_store.h"
#include "support/mail_backend.h"
#include "support/scripted_tokens.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

// The reader's calls and its attachments against a real server on 127.0.0.1.
class MailDataTest : public ::testing::Test {
protected:
  // Members are initialised in declaration order, so the backend, the temporary root, the folder
  // path and the list of opened addresses exist before the container's overrides refer to them.
  MailDataTest()
      : mail(backend),
        folder(root.path() + QStringLiteral("/media")),
        container({authTokenProvider.overrideWithValue(std::make_shared<ScriptedTokens>()),
                   apiBaseUrlProvider.overrideWithValue(backend.url().toString(QUrl::StripTrailingSlash)),
                   mediaFilesProvider.overrideWith([this](Ref& ref) {
                     // The last step only records the address and reports success, so no desktop
                     // program starts. The lambda holds the fixture pointer and must not outlive
                     // it.
                     return std::make_shared<MediaFiles>(ref.watch(mediaApiProvider), folder, [this](const QUrl& url) {
                       opened << url;
                       return true;
                     });
                   })}) {
    mail.seed();
  }

  // Runs the event loop for up to ten seconds. A timeout is a non-fatal failure and the unfinished
  // outcome is still returned, so a caller must check its value before using it.
  template <class T>
  auto finish(QCoro::Task<T> task) {
    auto out = testing::start(std::move(task));
    EXPECT_TRUE(QTest::qWaitFor([&] { return out->done; }, 10000));
    return out;
  }
  std::shared_ptr<MailApi> api() { return container.read(mailApiProvider); }
  std::shared_ptr<MailFileOpener> opener() { return container.read(mailFileOpenerProvider); }
  // Dereferences the value unchecked, so use it only with ids the backend answers with a readable
  // mail.
  MailView mailOf(const QString& id) { return *finish(api()->open(id, false, std::nullopt))->value->mail; }
  MailFile fileOf(const MailView& m, const QString& id) {
    for (const MailFile& f : m.files)
      if (f.id == id) return f;
    // An unknown id fails the test but still returns an empty record, so the remaining checks run.
    ADD_FAILURE() << "no file " << id.toStdString();
    return {};
  }
  // Hidden and system entries are listed too, so a dot file or a dangling link left in the folder
  // would also be counted.
  QStringList written() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System); }
  // Counts only fetches of file bodies. The calls that ask the API for a file's address go under
  // /v1/mail and are left out.
  int downloads() const {
    int n = 0;
    for (const BackendRequest& r : backend.requests()) n += r.path.startsWith(QStringLiteral("/download/")) ? 1 : 0;
    return n;
  }

  FakeBackend backend;
  MailBackend mail;
  QTemporaryDir root;
  QString folder;
  QList<QUrl> opened;
  // Declared last so that it is destroyed first, while the backend and the list its overrides use
  // are still alive.
  Container container;
};

TEST_F(MailDataTest, OpenSendsTheMailboxAndImagesOnlyWhenThereAreAny) {
  struct Case {
    std::optional<QString> mailbox;
    bool images;
    QString query;
  };
  // A missing mailbox and an empty one must give the same request: no query at all. Images add a
  // parameter only when they are wanted.
  const QList<Case> cases = {
      {std::nullopt, false, QString()},
      {QString(), false, QString()},
      {QStringLiteral("a+b@x.org"), true, QStringLiteral("mailbox=a%2Bb%40x.org&images=1")},
  };
  for (const Case& c : cases) {
    auto out = finish(api()->open(QStringLiteral("plain"), c.images, c.mailbox));
    ASSERT_TRUE(out->value) << c.query.toStdString();
    const BackendRequest& sent = backend.requests().last();
    EXPECT_EQ(sent.path, QStringLiteral("/v1/mail/plain"));
    // Compared in encoded form because a bare plus sign in a query is often read as a space; the
    // address must arrive with %2B.
    EXPECT_EQ(sent.query.toString(QUrl::FullyEncoded), c.query);
  }
  // The id is one segment, whatever it holds.
  finish(api()->open(QStringLiteral("a/b?c#d"), false, std::nullopt));
  // The encoded path is checked because a decoded one could not tell a slash inside the id from a
  // separator.
  EXPECT_EQ(backend.requests().last().encodedPath, QStringLiteral("/v1/mail/a%2Fb%3Fc%23d"));
  // Empty and dot segments would change which path is addressed, so these ids must end in an
  // error.
  for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral("..")})
    EXPECT_TRUE(finish(api()->open(id, false, std::nullopt))->error) << id.toStdString();
}

TEST_F(MailDataTest, ThreadAndFileAlwaysSendTheirParametersEvenEmpty) {
  // Only the id is set, so thread and mailbox are empty. Unlike open(), these calls keep the
  // parameter names and send them with empty values.
  MailView m;
  m.id = QStringLiteral("thread-3");
  finish(api()->thread(m));
  EXPECT_EQ(backend.requests().last().path, QStringLiteral("/v1/mail/thread-3/thread"));
  EXPECT_EQ(backend.requests().last().query.toString(), QStringLiteral("threadId=&mailbox="));
  MailFile f;
  f.id = QStringLiteral("f/1");
  finish(api()->fileUrl(m, f));
  EXPECT_EQ(backend.requests().last().encodedPath, QStringLiteral("/v1/mail/thread-3/files/f%2F1"));
  EXPECT_EQ(backend.requests().last().query.toString(), QStringLiteral("mailbox=&name="));

  // With a mail read from the backend, the same parameters are filled from the mail itself: its
  // thread id and its mailbox.
  const MailView third = mailOf(QStringLiteral("thread-3"));
  auto thread = finish(api()->thread(third));
  ASSERT_TRUE(thread->value);
  ASSERT_EQ(thread->value->size(), 3);
  EXPECT_EQ(thread->value->at(0).id, QStringLiteral("thread-1"));
  EXPECT_EQ(backend.requests().last().query.toString(), QStringLiteral("threadId=thread-1&mailbox=ana%40example.com"));
}

// Two kinds of failure are told apart: a refusal arrives as an ApiException whose code may be
// absent, and a reply of the wrong shape as a FormatError.
TEST_F(MailDataTest, RefusalsAndUnreadableRepliesReachTheCaller) {
  struct Case {
    QString id;
    std::optional<QString> code;
    bool format;
  };
  const QList<Case> cases = {
      {QStringLiteral("not-linked"), QStringLiteral("mail_not_linked"), false},
      {QStringLiteral("read-failed"), QStringLiteral("mail_read_failed"), false},
      {QStringLiteral("no-code"), std::nullopt, false},
      {QStringLiteral("not-object"), std::nullopt, true},
      {QStringLiteral("mail-not-object"), std::nullopt, true},
  };
  for (const Case& c : cases) {
    auto out = finish(api()->open(c.id, false, std::nullopt));
    if (c.format) {
      EXPECT_TRUE(out->errorAs<FormatError>()) << c.id.toStdString();
      continue;
    }
    const auto* e = out->errorAs<ApiException>();
    ASSERT_TRUE(e) << c.id.toStdString();
    EXPECT_EQ(e->code(), c.code);
  }
}

TEST_F(MailDataTest, DownloadsStopAtTwentyMebibytesAndFollowOnlyWebAddresses) {
  const MailView m = mailOf(QStringLiteral("downloads"));
  auto exact = finish(opener()->open(m, fileOf(m, QStringLiteral("d-exact"))));
  EXPECT_FALSE(exact->error) << errorText(exact->error).toStdString();
  ASSERT_EQ(opened.size(), 1);
  // The limit is inclusive: 20 x 1024 x 1024 = 20,971,520 bytes still opens, and all of them must
  // be on disk.
  EXPECT_EQ(QFileInfo(opened[0].toLocalFile()).size(), 20'971'520);
  EXPECT_EQ(QFileInfo(opened[0].toLocalFile()).absolutePath(), QFileInfo(folder).absoluteFilePath());

  // One byte over, refused by its declared length; an endless body, as it arrives.
  for (const QString& id : {QStringLiteral("d-over"), QStringLiteral("d-endless")}) {
    auto out = finish(opener()->open(m, fileOf(m, id)));
    ASSERT_TRUE(out->errorAs<DownloadRefused>()) << id.toStdString() << errorText(out->error).toStdString();
  }
  // A file: address is never read, and nothing reaches the opener or the folder.
  const int before = downloads();
  // Asking the API for the address is allowed here; what must not grow is the number of body
  // downloads.
  auto local = finish(opener()->open(m, fileOf(m, QStringLiteral("d-file"))));
  EXPECT_TRUE(local->errorAs<DownloadRefused>());
  EXPECT_EQ(downloads(), before);
  EXPECT_EQ(opened.size(), 1);
  // The one entry is the exact-size file, so the refused downloads left no partial file behind.
  EXPECT_EQ(written().size(), 1);

  for (const QString& address : {QStringLiteral("https://files.example.org/a"), QStringLiteral("http://127.0.0.1:9/a"),
                                QStringLiteral("http://localhost/a")})
    EXPECT_NO_THROW(MailFileOpener::downloadAddress(address)) << address.toStdString();
  for (const QString& address :
       {QStringLiteral("http://files.example.org/a"), QStringLiteral("file:///etc/passwd"),
        QStringLiteral("data:text/plain,hi"), QStringLiteral("qrc:/x"), QStringLiteral("https:///a"), QString(),
        QStringLiteral("ftp://127.0.0.1/a"), QStringLiteral("https://user:pw@files.example.org/a")})
    EXPECT_THROW(MailFileOpener::downloadAddress(address), DownloadRefused) << address.toStdString();
}

TEST_F(MailDataTest, ANameNeverLeavesThePrivateFolderNorAnExecutableTheOpener) {
  const MailView m = mailOf(QStringLiteral("downloads"));
  // A link planted under the name is replaced, never written through.
  const QString target = root.path() + QStringLiteral("/outside");
  // Created empty, so a single byte written through the link would show up in its size later.
  QFile(target).open(QIODevice::WriteOnly);
  // The folder is made here with default permissions, so the mode check below shows that the
  // opener narrows a folder that already exists.
  QDir().mkpath(folder);
  const MailFile climb = fileOf(m, QStringLiteral("d-climb"));
  // The link uses the very name the opener derives from the id and file name, which makes the
  // collision certain.
  ASSERT_TRUE(QFile::link(target, folder + QLatin1Char('/') + mailTempName(climb.id, climb.name)));

  // Written inside the folder; not a kind the desktop may open, so it never reaches the opener.
  auto out = finish(opener()->open(m, climb));
  EXPECT_TRUE(out->error);
  EXPECT_TRUE(opened.isEmpty());
  // Comparing the whole list also rules out a second file under another name.
  EXPECT_EQ(written(), QStringList{mailTempName(climb.id, climb.name)});
  EXPECT_FALSE(QFileInfo(folder + QLatin1Char('/') + written().value(0)).isSymLink());
  EXPECT_EQ(QFileInfo(target).size(), 0);
  EXPECT_FALSE(QFile::exists(root.path() + QStringLiteral("/.bashrc")));
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
  // The mask drops the file type bits; what is left must give access to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // The executable is saved when asked, never opened.
  const MailFile exe = fileOf(m, QStringLiteral("d-exe"));
  EXPECT_FALSE(MailFileOpener::offersOpen(exe));
  EXPECT_TRUE(MailFileOpener::offersOpen(fileOf(m, QStringLiteral("d-exact"))));
  // Taken before the call, so the check is that this file adds nothing to the opened list.
  const int handed = opened.size();
  EXPECT_TRUE(finish(opener()->open(m, exe))->error);
  EXPECT_EQ(opened.size(), handed);
  const QString saved = root.path() + QStringLiteral("/tool");
  EXPECT_FALSE(finish(opener()->saveAs(m, exe, saved))->error);
  QFile bytes(saved);
  ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
  EXPECT_EQ(bytes.readAll(), MailBackend::executableBytes());
  // Saving keeps the bytes exact but does not set an execute permission.
  EXPECT_FALSE(QFileInfo(saved).isExecutable());

  // Signing out empties the folder.
  auto account = std::make_shared<AccountData>(std::make_shared<InMemoryPreferenceStore>(), folder);
  // The account data is given the same folder path, so forgetting the account removes the saved
  // attachment; the file outside the folder must survive.
  EXPECT_FALSE(finish(account->forget(QStringLiteral("u1")))->error);
  EXPECT_TRUE(written().isEmpty());
  EXPECT_TRUE(QFile::exists(target));
}

TEST_F(MailDataTest, ASecondTapWhileDownloadingStartsNothing) {
  const MailView m = mailOf(QStringLiteral("downloads"));
  const MailFile exact = fileOf(m, QStringLiteral("d-exact"));
  std::shared_ptr<MailFileOpener> files = opener();
  // Started but not awaited, so the download is still under way when the second call comes. The
  // file already counts as busy when start() returns.
  auto first = testing::start(files->open(m, exact));
  EXPECT_TRUE(files->busy(exact.id));
  auto second = finish(files->open(m, exact));
  // The second tap ends without an error instead of being refused, so the user sees no failure
  // message.
  EXPECT_FALSE(second->error);
  EXPECT_TRUE(QTest::qWaitFor([&] { return first->done; }, 10000));
  EXPECT_FALSE(first->error) << errorText(first->error).toStdString();
  EXPECT_FALSE(files->busy(exact.id));
  // One address request for two taps shows that the second returned before reaching the network.
  EXPECT_EQ(backend.requestsTo("GET", QStringLiteral("/v1/mail/downloads/files/d-exact")).size(), 1);
  EXPECT_EQ(opened.size(), 1);
}

}  // namespace
}  // namespace vemba
