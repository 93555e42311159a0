/*
 * Runs the call forwarding steps against the desktop's own link handling, with and without a
 * program registered for "tel:" links. The fixture points the XDG folders at a temporary
 * directory, registerDialler() fills it, and container() builds the providers on top, so
 * registering has to come first. A press on the button then travels through ForwardSteps, the
 * launcher and gio to a shell script, whose output file the test waits for. With nothing
 * registered, the keypad steps are expected instead.
 */
#include <QAbstractButton>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "core/analytics/analytics_provider.h"
#include "core/platform/clipboard.h"
#include "core/platform/shared_preferences_provider.h"
#include "core/platform/url_launcher.h"
#include "features/auth/domain/auth_providers.h"
#include "features/calls/data/forward_setup.h"
#include "features/calls/presentation/forward_steps.h"
#include "plugins/url_launcher_plugin.h"
#include "support/fake_clipboard.h"
#include "support/in_memory_preference_store.h"
#include "support/recording_analytics.h"
#include "support/run_task.h"

namespace vemba {
namespace {

// A dialler registered the freedesktop way in private data and configuration folders: a desktop entry
// for "tel:" links whose program writes down the link it was given.
class TelHandler : public ::testing::Test {
protected:
  TelHandler() : savedData(qgetenv("XDG_DATA_HOME")), savedConfig(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
  }
  // A variable that was unset comes back empty, which the XDG rules treat the same way.
  ~TelHandler() override {
    qputenv("XDG_DATA_HOME", savedData);
    qputenv("XDG_CONFIG_HOME", savedConfig);
  }
  // Creates missing folders on the way. A failed ASSERT leaves this function but not the test that
  // called it.
  void write(const QString& relative, const QByteArray& text, bool executable = false) {
    const QString path = dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    if (executable) file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
  }
  void registerDialler() {
    // The script writes to a temporary name and then renames it, so a test that sees "dialled"
    // finds the whole link in it. printf adds no newline, which keeps the comparison exact.
    write("dial.sh", "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/dialled.tmp\" && mv \"$(dirname \"$0\")/dialled.tmp\" \"$(dirname \"$0\")/dialled\"\n", true);
    write("data/applications/vemba-test-dialler.desktop",
          "[Desktop Entry]\nType=Application\nName=Test dialler\nExec=" + dir.filePath("dial.sh").toUtf8() +
              " %u\nMimeType=x-scheme-handler/tel;\n");
    // Makes the entry the default for the scheme; its name must equal the file name written above.
    write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/tel=vemba-test-dialler.desktop;\n");
  }
  // After the folders are set: the link opener reads them when it is made.
  Container& container() {
    // The offscreen platform opens no links itself: GIO's launcher hands the link to the default
    // application for its scheme, as a desktop session does.
    auto launcher = std::make_shared<UrlLauncherPlugin>(SchemeHandlers::system(), [](const QUrl& url) {
      // Full encoding keeps "#" as %23; left bare, it would start a fragment and no longer be part
      // of the number.
      return QProcess::startDetached(QStringLiteral("gio"), {QStringLiteral("open"), url.toString(QUrl::FullyEncoded)});
    });
    // Built on the first call and kept, so later calls return the same container.
    if (!container_) container_.emplace(std::vector<Override>{urlLauncherProvider.overrideWithValue(std::shared_ptr<UrlLauncher>(launcher)),
                      clipboardProvider.overrideWithValue(std::shared_ptr<Clipboard>(clipboard)),
                      sharedPreferencesProvider.overrideWithValue(std::shared_ptr<PreferenceStore>(std::make_shared<InMemoryPreferenceStore>())),
                      analyticsProvider.overrideWithValue(std::shared_ptr<Analytics>(std::make_shared<RecordingAnalytics>())),
                      currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); })});
    return *container_;
  }
  // The flow with its help open, once it knows whether there is a dialler.
  static void openHelp(ForwardSteps& steps) {
    // Runs the event loop once so the pending check for a dialler can finish before the click.
    QTest::qWait(0);
    steps.findChild<QAbstractButton*>(QStringLiteral("forward-code"))->click();
  }
  static bool offersDial(const ForwardSteps& steps) {
    // The steps are never shown, so isVisible() would be false throughout; isVisibleTo() tells
    // whether a button would appear if they were.
    for (auto* b : steps.findChildren<QAbstractButton*>(QStringLiteral("keypad-dial")))
      if (b->isVisibleTo(&steps)) return true;
    return false;
  }

  QTemporaryDir dir;
  QByteArray savedData;
  QByteArray savedConfig;
  // Held here as well as in the container, so a test can read what was copied.
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  std::optional<Container> container_;
};

TEST_F(TelHandler, TheRegisteredDiallerGetsTheCodeAndTheHelpOffersDial) {
  registerDialler();
  Container& c = container();
  ForwardSteps steps(c, QStringLiteral("+91 80 4718 2290"), [] { return []() -> QCoro::Task<bool> { co_return true; }(); },
                     std::nullopt, 25);
  QTest::qWait(0);
  ASSERT_TRUE(steps.canDial());
  steps.findChild<QAbstractButton*>(QStringLiteral("forward-on"))->click();
  // The script runs in a separate process, so the test polls for its file for up to 15 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(dir.filePath("dialled")); }, 15000)) << "the dialler ran";
  QFile dialled(dir.filePath("dialled"));
  ASSERT_TRUE(dialled.open(QIODevice::ReadOnly));
  // +91 80 4718 2290 is dialled as 08047182290, with 0 in place of the country code, and the 25
  // passed above ends the code. The clipboard holds the same code with a plain "#".
  EXPECT_EQ(dialled.readAll(), QByteArray("tel:**61*08047182290**25%23"));
  EXPECT_EQ(clipboard->content, QStringLiteral("**61*08047182290**25#")) << "copied as well";
  EXPECT_TRUE(offersDial(steps)) << "the help opened with Dial";
}

TEST_F(TelHandler, WithoutOneTheHelpGivesTheKeypadSteps) {
  Container& c = container();
  ForwardSteps steps(c, QStringLiteral("+91 80 4718 2290"), [] { return []() -> QCoro::Task<bool> { co_return true; }(); },
                     std::nullopt, 25);
  openHelp(steps);
  EXPECT_FALSE(steps.canDial());
  EXPECT_FALSE(offersDial(steps));
  // Asks the dialler directly too: without a handler it reports unsupported.
  EXPECT_EQ(runTask(c.read(forwardDialerProvider)->dial(QStringLiteral("##002#"))), DialResult::unsupported);
}

}  // namespace
}  // namespace vemba
