// The local mode of scripts/run: its run step (scripts/run-local) on the debug build's local program,
// here the end-to-end entry program built with the same local settings unit, so the test can click. The
// program reaches the Firebase Auth emulator and the test back-end at its own compiled-in addresses; the
// system's browser is a stand-in `xdg-open` that loads the authorization page, whose redirect leads back
// to the app's loopback listener.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "features/auth/data/session_store.h"
#include "support/driven_program.h"
#include "support/require_peer.h"
#include "support/run_task.h"
#include "support/secret_service.h"

namespace vemba {
namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(LocalMode, ANewcomerSignsInWithGoogleAndReachesHome) {
  // The keyring's private bus, which the program inherits.
  REQUIRE_PEER(SecretService::shared(), SecretService::error());
  // A newcomer: no session kept from an earlier run.
  runTask(KeyringSessionStore().clear());
  for (const char* tool : {"xvfb-run", "curl", "node", "python3"})
    REQUIRE_PEER(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                 QStringLiteral("%1 is not installed (run scripts/setup)").arg(QLatin1String(tool)));

  QTemporaryDir home;
  ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("bin")));
  const QString browser = home.filePath(QStringLiteral("bin/xdg-open"));
  {
    QFile script(browser);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "printf '%s\\n' \"$1\" >>\"$HOME/opened\"\n"
                 "exec curl -sfL -o \"$HOME/tab.html\" \"$1\"\n");
  }
  QFile::setPermissions(browser, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  env.insert(QStringLiteral("PATH"), home.filePath(QStringLiteral("bin")) + QLatin1Char(':') + env.value("PATH"));
  // A desktop session of no known kind: Qt opens web links with xdg-open.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER",
                           "DEFAULT_BROWSER", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
    env.remove(QString::fromLatin1(name));

  DrivenProgram app(env, QStringLiteral("xvfb-run"),
                    {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
                     QStringLiteral(VEMBA_RUN_LOCAL), QStringLiteral(VEMBA_LOCAL_HOST),
                     QStringLiteral(VEMBA_LOCAL_BACKEND)},
                    QStringLiteral(VEMBA_LOCAL_SHOTS));
  // The emulator comes up first, which takes node a few seconds.
  QString first;
  for (int i = 0; i < 6 && first.isEmpty() && app.process_.state() != QProcess::NotRunning; ++i) first = app.next();
  ASSERT_EQ(first, QStringLiteral("ready")) << app.log();

  ASSERT_TRUE(app.shows(QStringLiteral("login-screen"))) << app.log();
  app.shot(QStringLiteral("01-login"));
  ASSERT_TRUE(app.click(QStringLiteral("login-google")));
  ASSERT_TRUE(app.shows(QStringLiteral("onboarding-screen"), 30000)) << app.log();
  const QByteArray opened = readAll(home.filePath(QStringLiteral("opened")));
  EXPECT_TRUE(opened.startsWith("http://127.0.0.1:8787/oauth/auth?")) << opened.toStdString();
  EXPECT_TRUE(readAll(home.filePath(QStringLiteral("tab.html"))).toLower().contains("close this tab"));
  app.shot(QStringLiteral("02-onboarding"));
  ASSERT_TRUE(app.click(QStringLiteral("onboarding-skip")));
  ASSERT_TRUE(app.shows(QStringLiteral("home-screen"))) << app.log();
  // Home shows what the local back-end serves: its call's question leads the deck's two cards.
  EXPECT_TRUE(app.textContains(QStringLiteral("home-screen"), QStringLiteral("Shall I book the same table next Friday?")))
      << app.log();
  EXPECT_TRUE(app.textContains(QStringLiteral("home-for-you-counter"), QStringLiteral("1 / 3"))) << app.log();
  app.shot(QStringLiteral("03-home"));

  // The browser run the back-end serves, from the drawer: its live card shows the run's frames.
  ASSERT_TRUE(app.click(QStringLiteral("open-drawer"))) << app.log();
  const QString run = QStringLiteral("drawer-conversation-run1");
  ASSERT_EQ(app.askUntil(QStringLiteral("find ") + run,
                         [&](const QString& a) {
                           if (a == QStringLiteral("ok")) return true;
                           app.ask(QStringLiteral("wheel drawer-list 3"));
                           return false;
                         }),
            QStringLiteral("ok"))
      << app.log();
  ASSERT_TRUE(app.click(run));
  ASSERT_TRUE(app.shows(QStringLiteral("live-task-card"))) << app.log();
  EXPECT_TRUE(app.askUntil(QStringLiteral("frame live-task-card"), [](const QString& a) {
                   return a.contains(QStringLiteral("/v1/browser/frames/"));
                 }).contains(QStringLiteral("/v1/browser/frames/")))
      << app.log();
  app.shot(QStringLiteral("04-browser-run"));

  // The app quits at the end of the driver's input; the run step then stops its peers and ends cleanly.
  app.process_.closeWriteChannel();
  spin(30000, [&] { return app.process_.state() == QProcess::NotRunning; });
  ASSERT_EQ(app.process_.state(), QProcess::NotRunning);
  EXPECT_EQ(app.process_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.process_.exitCode(), 0) << app.log();
}

}  // namespace
}  // namespace vemba
