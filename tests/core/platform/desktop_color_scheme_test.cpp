#include "core/platform/desktop_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include "core/utils/debug_log.h"

namespace vemba {
namespace {

// The portal's settings interface as a stand-in on the private bus: answers Read for the colour scheme.
class StandInPortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
  // Atomic because the test's thread sets it while Read loads it on the portal's thread.
  std::atomic<uint> scheme{0};

public slots:
  // The slot's name and its two string arguments form the D-Bus method that clients call, so they
  // must stay as they are.
  QDBusVariant Read(const QString& group, const QString& key) {
    if (group != QStringLiteral("org.freedesktop.appearance") || key != QStringLiteral("color-scheme")) return {};
    // The portal wraps the value in a second variant.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme.load()))));
  }
};

// A private session bus from dbus-run-session for the length of a test, with the stand-in portal on its own
// connection and thread (the scheme's first read blocks the test's thread).
class DesktopColorSchemeTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty()) {
      // On CI a missing tool fails the test, as a skip there could go unnoticed; elsewhere it only
      // skips.
      if (qEnvironmentVariable("CI") == QStringLiteral("true")) FAIL() << "dbus-run-session is missing";
      GTEST_SKIP() << "dbus-run-session is not installed (scripts/setup installs it)";
    }
    // The shell prints the bus address on one line and then becomes cat, which blocks on its
    // input. That keeps the bus up until TearDown closes the write channel.
    session.start(QStringLiteral("dbus-run-session"), {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                       QStringLiteral("echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat")});
    ASSERT_TRUE(session.waitForReadyRead(10000)) << "no private bus";
    address = QString::fromUtf8(session.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    portalThread.start();
    // Slots called over D-Bus now run in portalThread's event loop, so Read can answer while the
    // test's thread is blocked. The move must happen on the thread that owns the object.
    portal.moveToThread(&portalThread);
  }
  // gtest runs this after a skipped SetUp too, when neither the thread nor the process was
  // started.
  void TearDown() override {
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    portalThread.quit();
    // A QThread must not be destroyed while it runs, and portal may go only once its thread has
    // stopped.
    portalThread.wait();
    // End of input makes cat exit, and dbus-run-session ends with it.
    session.closeWriteChannel();
    session.waitForFinished(10000);
  }

  // Qt returns the existing connection when the name is already in use, so repeated calls with
  // "portal" share one.
  QDBusConnection connect(const QString& name) { return QDBusConnection::connectToBus(address, name); }
  void startPortal() {
    QDBusConnection bus = connect(QStringLiteral("portal"));
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                   QDBusConnection::ExportAllSlots));
    // The name comes after the object, so a client that sees the service also finds its path.
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
  }
  void announce(const QString& group, uint scheme) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                   QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    signal << group << QStringLiteral("color-scheme") << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
    ASSERT_TRUE(connect(QStringLiteral("portal")).send(signal))
        << connect(QStringLiteral("portal")).lastError().message().toStdString();
  }

  QProcess session;
  QString address;
  QThread portalThread;
  StandInPortal portal;
};

TEST_F(DesktopColorSchemeTest, ReadsThePortalAtStartAndFollowsItsChanges) {
  portal.scheme = 1;
  startPortal();
  DebugLogCapture log;
  DesktopColorScheme scheme(connect(QStringLiteral("client")));
  EXPECT_EQ(scheme.preference(), DesktopColorScheme::Preference::dark);
  EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QStringLiteral("\n")).toStdString();

  QSignalSpy changes(&scheme, &DesktopColorScheme::changed);
  announce(QStringLiteral("org.kde.kdeglobals.General"), 2);  // another group: ignored
  announce(QStringLiteral("org.freedesktop.appearance"), 2);
  ASSERT_TRUE(changes.wait(5000));
  EXPECT_EQ(scheme.preference(), DesktopColorScheme::Preference::light);
  // Signals from one sender arrive in order, so the other group's signal has been delivered by
  // now; a single change shows that it raised none.
  ASSERT_EQ(changes.size(), 1);

  announce(QStringLiteral("org.freedesktop.appearance"), 0);
  ASSERT_TRUE(changes.wait(5000));
  EXPECT_EQ(scheme.preference(), DesktopColorScheme::Preference::none) << "no preference: the palette decides";
}

TEST_F(DesktopColorSchemeTest, WithoutAPortalItSaysNothing) {
  DesktopColorScheme scheme(connect(QStringLiteral("client")));
  EXPECT_EQ(scheme.preference(), DesktopColorScheme::Preference::none);
}

TEST(DesktopColorSchemeValue, UnwrapsThePortalsNestedVariantAndRejectsOddValues) {
  using P = DesktopColorScheme::Preference;
  // Unwrapping goes as deep as the nesting: a bare 1, a 2 in one layer and a 1 in two layers all
  // reach their number. An unknown number, a string and an invalid variant end as none.
  const struct {
    QVariant value;
    P expected;
  } cases[] = {
      {QVariant::fromValue(1u), P::dark},
      {QVariant::fromValue(QDBusVariant(QVariant::fromValue(2u))), P::light},
      {QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u))))), P::dark},
      {QVariant::fromValue(0u), P::none},
      {QVariant::fromValue(7u), P::none},
      {QVariant(QStringLiteral("dark")), P::none},
      {QVariant(), P::none},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopColorScheme::fromPortal(c.value), c.expected) << c.value.typeName();
}

}  // namespace
}  // namespace vemba

#include "desktop_color_scheme_test.moc"
