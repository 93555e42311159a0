/*
 * Proves that the forwarding code copied by one process can be read by another through a real X
 * clipboard. The main test starts a virtual display, then runs this same test binary twice on it:
 * an owner that clicks the button and stays alive, and a reader that prints what it finds. The
 * processes talk through environment variables, standard output and a marker file whose appearance
 * tells the owner to stop.
 */
#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

#include "core/analytics/analytics_provider.h"
#include "core/platform/clipboard.h"
#include "core/platform/shared_preferences_provider.h"
#include "core/platform/url_launcher.h"
#include "features/auth/domain/auth_providers.h"
#include "features/calls/presentation/forward_steps.h"
#include "plugins/clipboard_plugin.h"
#include "support/fake_url_launcher.h"
#include "support/in_memory_preference_store.h"
#include "support/recording_analytics.h"

namespace vemba {
namespace {

// The part a copy of this program plays on the test display: "owner" turns forwarding on through the
// host's clipboard and keeps the selection until its input closes; "reader" prints what the display's
// clipboard holds. Without the role the copy is not running and there is nothing to do.
const QByteArray kRole = qgetenv("VEMBA_CLIPBOARD_ROLE");

// In a copy, a failed ASSERT shows up as a non-zero exit code, which the main test checks for the
// owner.
TEST(X11ClipboardPeer, PlaysItsPart) {
  if (kRole == "owner") {
    auto launcher = std::make_shared<FakeUrlLauncher>();
    launcher->openable = {QStringLiteral("https")};
    // Only the clipboard is the host's real one; the other services are in-memory doubles.
    Container c({clipboardProvider.overrideWithValue(std::shared_ptr<Clipboard>(std::make_shared<ClipboardPlugin>())),
                 urlLauncherProvider.overrideWithValue(std::shared_ptr<UrlLauncher>(launcher)),
                 sharedPreferencesProvider.overrideWithValue(std::shared_ptr<PreferenceStore>(std::make_shared<InMemoryPreferenceStore>())),
                 analyticsProvider.overrideWithValue(std::shared_ptr<Analytics>(std::make_shared<RecordingAnalytics>())),
                 currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); })});
    ForwardSteps steps(c, QStringLiteral("+91 80 4718 2290"), [] { return []() -> QCoro::Task<bool> { co_return true; }(); },
                       std::nullopt, 25);
    // Lets pending events run before the button is looked up.
    QTest::qWait(0);
    steps.findChild<QAbstractButton*>(QStringLiteral("forward-on"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps.pendingConfirm().has_value(); }, 5000));
    // std::endl flushes, which matters because the parent waits for this word while the process
    // keeps running.
    std::cout << "copied" << std::endl;
    // Serve the selection until the test is done with it.
    while (!QFile::exists(qEnvironmentVariable("VEMBA_CLIPBOARD_DONE"))) QTest::qWait(20);
  } else if (kRole == "reader") {
    // The prefix tells the clipboard text apart from the test framework's own lines on the same
    // output.
    std::cout << "clipboard:" << QGuiApplication::clipboard()->text().toStdString() << std::endl;
  }
}

// Turning forwarding on leaves the code on the X display's clipboard, where another program reads it.
TEST(X11Clipboard, TurnOnLeavesTheCodeForOtherPrograms) {
  QTemporaryDir dir;
  // Gives a display from :90 to :489, so that parallel runs seldom collide: process 12345 leaves
  // 345 and gets :435.
  const QString display = QStringLiteral(":%1").arg(90 + (QCoreApplication::applicationPid() % 400));
  QProcess xvfb;
  xvfb.start(QStringLiteral("Xvfb"), {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("640x480x24"),
                                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  ASSERT_TRUE(xvfb.waitForStarted(5000)) << "Xvfb is part of the test set-up";
  const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display.mid(1);
  // A started process is not yet a usable display; its socket, X435 for :435, shows that clients
  // can connect.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(socket); }, 10000)) << "the display came up";

  auto copy = [&](const char* role) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VEMBA_TEST_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("VEMBA_CLIPBOARD_ROLE"), QString::fromLatin1(role));
    env.insert(QStringLiteral("VEMBA_CLIPBOARD_DONE"), dir.filePath(QStringLiteral("done")));
    process->setProcessEnvironment(env);
    process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=X11ClipboardPeer.*")});
    EXPECT_TRUE(process->waitForStarted(5000));
    return process;
  };
  auto owner = copy("owner");
  QByteArray said;
  // Output may come in pieces, so it is gathered. Stopping when the owner has ended makes an early
  // failure show at once instead of after 20 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    said += owner->readAllStandardOutput();
    return said.contains("copied") || owner->state() == QProcess::NotRunning;
  }, 20000));
  ASSERT_TRUE(said.contains("copied")) << said.toStdString() << owner->readAllStandardError().toStdString();

  // The owner must still be running here, since an X selection is served by the program that holds
  // it.
  auto reader = copy("reader");
  ASSERT_TRUE(reader->waitForFinished(20000));
  const QByteArray read = reader->readAllStandardOutput();
  // The number is dialled in national form: +91 becomes 0 and the spaces go, giving 08047182290.
  // The 25 is the last argument the owner gave ForwardSteps.
  EXPECT_TRUE(read.contains("clipboard:**61*08047182290**25#")) << read.toStdString() << reader->readAllStandardError().toStdString();

  // Creating the empty file is the whole signal. The owner needs the display until it has exited,
  // so Xvfb is stopped last.
  QFile(dir.filePath(QStringLiteral("done"))).open(QIODevice::WriteOnly);
  EXPECT_TRUE(owner->waitForFinished(10000));
  EXPECT_EQ(owner->exitCode(), 0) << owner->readAllStandardError().toStdString();
  xvfb.terminate();
  xvfb.waitForFinished(5000);
}

}  // namespace
}  // namespace vemba
