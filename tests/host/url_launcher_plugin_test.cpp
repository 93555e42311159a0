/*
 * Checks which URLs the launcher says it can open and which it passes on, with the desktop's
 * association files written to a temporary folder and the real opener replaced by a callback that
 * records. A test writes its files first, then builds the plugin on those folders, and so does not
 * depend on the machine's own associations.
 */
#include "plugins/url_launcher_plugin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace vemba {
namespace {

struct Launcher : ::testing::Test {
  QTemporaryDir dir;
  QList<QUrl> opened;

  // A failed ASSERT here leaves only this helper: the test goes on without the file.
  void write(const QString& relative, const QByteArray& text) {
    const QString path = dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }

  UrlLauncherPlugin launcher() {
    // The callback reports success whatever it gets, so a false from open() is the plugin's own
    // refusal.
    return UrlLauncherPlugin(SchemeHandlers({dir.filePath("config")}, {dir.filePath("apps")}), [this](const QUrl& url) {
      opened.append(url);
      return true;
    });
  }
};

}  // namespace

TEST_F(Launcher, KnowsSchemesFromEveryKindOfAssociationFile) {
  // tel is named only under the removed associations, so it must stay unopenable.
  write("config/mimeapps.list",
        "[Default Applications]\nx-scheme-handler/upi=pay.desktop;\n"
        "[Removed Associations]\nx-scheme-handler/tel=dialer.desktop;\n");
  write("apps/mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/whatsapp=wa.desktop;\n");
  write("apps/mail.desktop", "[Desktop Entry]\nName=Mail\nMimeType=text/plain;x-scheme-handler/mailto;\n");
  write("apps/empty.desktop", "[Desktop Entry]\nName=Empty\n");
  auto l = launcher();
  struct Case {
    const char* url;
    bool openable;
  };
  // QUrl lower-cases the scheme, so "UPI" matches the upi entry. https fails here because no file
  // names a browser.
  const Case cases[] = {
      {"upi://pay?pa=a@b", true}, {"UPI://pay", true},          {"whatsapp://send", true}, {"mailto:a@b.c", true},
      {"tel:+4912345", false},    {"https://vemba.app", false}, {"ftp://x", false},        {"not a url", false},
  };
  for (const auto& c : cases) EXPECT_EQ(runTask(l.canOpen(QUrl(c.url))), c.openable) << c.url;
}

TEST_F(Launcher, ANonBrowserOpenNeedsAnAppForTheSchemeAndNeverTakesWebLinks) {
  // The text/html entry alone makes https openable below.
  write("apps/mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/upi=pay.desktop;\ntext/html=browser.desktop;\n");
  auto l = launcher();
  EXPECT_TRUE(runTask(l.canOpen(QUrl("https://vemba.app"))));
  EXPECT_FALSE(runTask(l.open(QUrl("https://vemba.app"), LaunchMode::externalNonBrowserApplication)));
  EXPECT_FALSE(runTask(l.open(QUrl("phonepe://pay"), LaunchMode::externalNonBrowserApplication)));
  EXPECT_TRUE(runTask(l.open(QUrl("upi://pay"), LaunchMode::externalNonBrowserApplication)));
  EXPECT_TRUE(runTask(l.open(QUrl("https://vemba.app"), LaunchMode::externalApplication)));
  EXPECT_FALSE(runTask(l.open(QUrl("no scheme"), LaunchMode::platformDefault)));
  // Refused URLs must not have reached the callback.
  EXPECT_EQ(opened, QList<QUrl>({QUrl("upi://pay"), QUrl("https://vemba.app")}));
}

}  // namespace vemba
