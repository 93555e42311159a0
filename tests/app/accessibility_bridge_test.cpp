// Every routed screen as a screen reader gets it: read over AT-SPI, through Qt's own bridge, from a bus the
// test starts (as Orca would), while the keyboard walks the screen with Tab.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTextStream>
#include <QTextDocumentFragment>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <set>
#include <string_view>

#include "app/routing/app_router.h"
#include "app/shell/app_shell.h"
#include "core/network/connection_supervisor.h"
#include "core/design/app_theme.h"
#include "core/design/theme_animator.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/styled_text.h"
#include "core/widgets/vemba_toast.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/require_peer.h"
#include "support/routed_window.h"
#include "support/web_engine.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using test::RoutedWindow;
using test::Who;
using Reply = FakeHttpClient::Reply;

// AT-SPI's role and state numbers (atspi-constants.h).
enum SpiRole : uint {
  kCheckBox = 7, kComboBox = 11, kList = 31, kListItem = 32, kMenuItem = 35, kPageTab = 37, kPasswordText = 40,
  kPushButton = 43, kRadioButton = 44, kSlider = 51, kSpinButton = 52, kText = 61, kToggleButton = 62, kEntry = 79,
  kLink = 88, kHeading = 83,
};
constexpr uint kShowing = 25;

bool spiInteractive(uint role) {
  switch (role) {
    case kCheckBox: case kComboBox: case kListItem: case kMenuItem: case kPageTab: case kPasswordText:
    case kPushButton: case kRadioButton: case kSlider: case kSpinButton: case kToggleButton: case kEntry:
    case kLink: return true;
    default: return false;
  }
}

struct BridgeCase {
  const char* location;
  const char* heading = nullptr;  // the screen's title, read as a heading
  Who who = Who::signedIn;
  const char* press = nullptr;  // a button pressed once the screen shows: the drawer or a sheet opens
  bool offline = false;  // the device has no network: the banner shows over the page
};

// One location for every screen of the route table (each pattern is checked to have one), the drawer and
// the sheets, and a page under the offline banner.
const BridgeCase kScreens[] = {
    {"/login", "A smaller, brighter you.", Who::signedOut},
    {"/waitlist", "You're on the list.", Who::waitlisted},
    {"/onboarding", "Your AI. On your side.", Who::newUser},
    {"/mail/m1?mailbox=ana%40example.com", "Email"},
    {"/", "For You"},
    {"/c/c9", "Dinner on Friday"},
    {"/c/c9/browser", "Vemba\u2019s browser"},
    {"/chats", "Conversations"},
    {"/apps", "Connected Apps"},
    {"/apps/whatsapp", "WhatsApp"},
    {"/apps/whatsapp/chats", "Choose chats for Vemba"},
    {"/apps/whatsapp/new", "1 new chat"},
    {"/apps/gmail", "Gmail"},
    {"/memory", "Memory"},
    {"/routines", "Routines"},
    {"/rules", "Rules"},
    {"/passwords", "Passwords"},
    {"/sign-ins", "Saved sign-ins"},
    {"/intents", "Intents"},
    {"/intents/new", "New intent"},
    {"/intents/c1", "Dinner on Friday"},
    {"/intents/c1/browser", "Vemba\u2019s browser"},
    {"/connectors", "Connected Apps"},
    {"/calls", "All Calls"},
    {"/calls/settings", "Call assistant"},
    {"/calls/k5", "All Calls"},
    {"/day-map", "Day Map"},
    {"/feed", "For You"},
    {"/places", "Saved Places"},
    {"/connections", "Trusted People and Places"},
    {"/connections/new", "Trusted People and Places"},
    {"/connections/p1", "Ravona Devi"},
    {"/connections/p1/edit", "Ravona Devi"},
    {"/discover", "Discover"},
    {"/wallet", "Payment options"},
    {"/inputs", "What Vemba knows"},
    {"/inputs/world/food", "Food"},
    {"/notifications", "Notifications"},
    {"/invite", "Invite friends"},
    {"/chats", nullptr, Who::signedIn, "drawer"},
    {"/", nullptr, Who::signedIn, "composer-attach"},
    {"/calls", nullptr, Who::signedIn, "calls-place"},
    {"/places", nullptr, Who::signedIn, "places-add"},
    {"/", "For You", Who::signedIn, nullptr, true},
};

// The full patterns of the routes that show a screen.
QStringList routedPatterns() {
  QStringList patterns;
  std::function<void(const QList<Route>&, const QString&)> walk = [&](const QList<Route>& routes, const QString& above) {
    for (const Route& r : routes) {
      const QString full = r.pattern.startsWith(u'/') ? r.pattern
                                                      : (above == u"/" ? above : above + u'/') + r.pattern;
      if (r.screen) patterns << full;
      walk(r.children, full);
    }
  };
  const RouterConfig config = appRouterConfig();
  walk(config.routes, QString());
  if (config.shell) walk(config.shell->routes, QString());
  return patterns;
}

// Two apps, one connected, and a thread of four exchanges, an approval and a question the user answers
// in words.
void scriptBridgeBackend(FakeHttpClient& http) {
  http.on("GET", "/v1/apps",
          Reply::json(Json{{"items", {Json{{"slug", "gmail"}, {"name", "Gmail"}, {"connected", true}},
                                      Json{{"slug", "slack"}, {"name", "Slack"}, {"connected", false}}}},
                           {"waitlisted", Json::array()}}));
  http.on("GET", "/v1/conversations/c9",
          Reply::json(Json{{"id", "c9"}, {"title", "Dinner on Friday"}, {"status", "waiting"},
                           {"updatedAt", "2025-06-11T08:06:00Z"}}));
  auto message = [](const char* id, const char* role, const char* text, int minute) {
    Json m = test::said(id, role, text, minute);
    m["conversationId"] = "c9";
    return m;
  };
  Json approval = message("k1", "card", "", 9);
  approval["card"] = Json{{"kind", "approval"}, {"status", "pending"}, {"title", "Book Trattoria Lume for 4 at 8 pm?"},
                          {"detail", "Friday, table on the terrace"}};
  Json question = message("k2", "card", "", 10);
  question["card"] = Json{{"kind", "question"}, {"status", "pending"}, {"title", "Anything to tell them about allergies?"}};
  // Newest first, as the server sends them, and more than the window shows.
  Json items = Json::array({question, approval});
  for (int i = 4; i >= 1; --i) {
    items.push_back(message(("a" + std::to_string(i)).c_str(), "assistant",
                            "Trattoria Lume has a table at 8, by the river, with a view of the bridge.", 2 * i));
    items.push_back(message(("u" + std::to_string(i)).c_str(), "user", "Find us a quiet table for four on Friday.", 2 * i - 1));
  }
  http.on("GET", "/v1/conversations/c9/messages", Reply::json(Json{{"items", items}}));
}

void pumpFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// One object of the tree as the bridge serves it.
struct SpiNode {
  uint role = 0;
  QString name;
  QString text;
  QRect box;
  bool showing = false;
  int depth = 0;
  QString roleName;

  // One line of the tree: role, name, the text where it says more, and whether it is showing.
  QString line() const {
    QString l = QString(depth * 2, u' ') + roleName + u' ' + u'"' + name.simplified() + u'"';
    if (!text.trimmed().isEmpty() && text.simplified() != name.simplified()) l += QStringLiteral(" text \"%1\"").arg(text.simplified());
    if (!showing) l += QStringLiteral(" (hidden)");
    return l;
  }
};

// A reader on the accessibility bus. The app answers on this thread, so every call waits with the
// event loop running.
class SpiReader {
public:
  explicit SpiReader(const QString& address) : bus_(QDBusConnection::connectToBus(address, QStringLiteral("reader"))) {}
  ~SpiReader() { QDBusConnection::disconnectFromBus(QStringLiteral("reader")); }

  bool connected() const { return bus_.isConnected(); }

  QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                    const QVariantList& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    return bus_.call(m, QDBus::BlockWithGui, 5000);
  }

  using Ref = std::pair<QString, QString>;  // bus name, object path

  QList<Ref> children(const Ref& of) {
    QList<Ref> refs;
    const QDBusMessage reply = call(of.first, of.second, QStringLiteral("org.a11y.atspi.Accessible"),
                                    QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return refs;
    const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
      QString service;
      QDBusObjectPath path;
      arg.beginStructure();
      arg >> service >> path;
      arg.endStructure();
      refs.append({service, path.path()});
    }
    arg.endArray();
    return refs;
  }

  SpiNode read(const Ref& ref) {
    SpiNode n;
    const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
    n.role = call(ref.first, ref.second, accessible, QStringLiteral("GetRole")).arguments().value(0).toUInt();
    n.roleName = call(ref.first, ref.second, accessible, QStringLiteral("GetRoleName")).arguments().value(0).toString();
    const QDBusMessage name = call(ref.first, ref.second, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("Get"), {accessible, QStringLiteral("Name")});
    n.name = name.arguments().value(0).value<QDBusVariant>().variant().toString();
    const QList<uint> states =
        qdbus_cast<QList<uint>>(call(ref.first, ref.second, accessible, QStringLiteral("GetState")).arguments().value(0));
    n.showing = !states.isEmpty() && (states.at(0) & (1u << kShowing));
    const QStringList interfaces =
        call(ref.first, ref.second, accessible, QStringLiteral("GetInterfaces")).arguments().value(0).toStringList();
    if (interfaces.contains(QStringLiteral("org.a11y.atspi.Component"))) {
      const QDBusMessage extents = call(ref.first, ref.second, QStringLiteral("org.a11y.atspi.Component"),
                                        QStringLiteral("GetExtents"), {QVariant::fromValue(uint(0))});
      if (!extents.arguments().isEmpty()) {
        const QDBusArgument arg = extents.arguments().at(0).value<QDBusArgument>();
        int x = 0, y = 0, w = 0, h = 0;
        arg.beginStructure();
        arg >> x >> y >> w >> h;
        arg.endStructure();
        n.box = QRect(x, y, w, h);
      }
    }
    if (interfaces.contains(QStringLiteral("org.a11y.atspi.Text"))) {
      n.text = call(ref.first, ref.second, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"),
                    {QVariant::fromValue(0), QVariant::fromValue(-1)})
                   .arguments()
                   .value(0)
                   .toString();
    }
    return n;
  }

  // The tree under `root`, depth first in the order the bridge gives children.
  QList<SpiNode> tree(const Ref& root) {
    QList<SpiNode> nodes;
    std::function<void(const Ref&, int)> walk = [&](const Ref& ref, int depth) {
      if (depth > 60 || nodes.size() > 4000) return;
      SpiNode n = read(ref);
      n.depth = depth;
      nodes.append(n);
      for (const Ref& child : children(ref)) walk(child, depth + 1);
    };
    walk(root, 0);
    return nodes;
  }

private:
  QDBusConnection bus_;
};

bool drawnNow(const QWidget* w) { return w->isVisible() && !w->visibleRegion().isEmpty(); }

// What the user works in: the open drawer or sheet when one covers the page, else the window.
QWidget* topLayer(QWidget* window) {
  QWidget* top = window;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w->isVisible() &&
        (w->objectName() == u"app-drawer" || w->objectName() == u"modal-dialog" || w->objectName() == u"modal-sheet"))
      top = w;
  return top;
}

// The texts drawn now, under the open drawer or sheet when one covers the page.
QStringList shownTexts(QWidget* window) {
  QWidget* top = topLayer(window);
  QStringList texts;
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (!drawnNow(w)) continue;
    QString text;
    if (auto* painted = qobject_cast<PaletteText*>(w)) text = painted->text();
    else if (auto* styled = qobject_cast<StyledText*>(w)) text = styled->text();
    else if (auto* label = qobject_cast<QLabel*>(w))
      text = label->textFormat() == Qt::PlainText ? label->text() : QTextDocumentFragment::fromHtml(label->text()).toPlainText();
    // A text its owner named (a counter read as "Card 1 of 2") is read by that name.
    if (!text.isEmpty() && !w->accessibleName().isEmpty()) text = w->accessibleName();
    text = text.simplified();
    if (!text.isEmpty()) texts.append(text);
  }
  return texts;
}

// Tab from the first control moves on and reaches every control drawn: no field keeps it, none is left
// out. A control may keep it for a few presses of its own (a line of text steps through its links), never
// for longer.
QStringList tabWalkFaults(QWidget* window) {
  constexpr int kOwnStops = 4;
  QList<QWidget*> stops;
  for (QWidget* w : topLayer(window)->findChildren<QWidget*>())
    if (drawnNow(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->objectName() != u"focus-ring")
      stops.append(w);
  if (stops.size() < 2) return {};
  QApplication::setActiveWindow(window);
  stops.first()->setFocus(Qt::TabFocusReason);
  QStringList faults;
  std::set<const QWidget*> reached{stops.first()};
  int kept = 0;
  // Lists bring rows into view as Tab goes: room for stops not drawn at the start.
  for (int i = 0; i < 3 * stops.size() + kOwnStops + 20; ++i) {
    QWidget* before = QApplication::focusWidget();
    if (!before) break;
    QTest::keyClick(before, Qt::Key_Tab);
    reached.insert(QApplication::focusWidget());
    kept = QApplication::focusWidget() == before ? kept + 1 : 0;
    if (kept > kOwnStops) {
      faults << QString::fromUtf8(before->metaObject()->className()) + u'#' + before->objectName() +
                    QStringLiteral(": Tab stays in it");
      return faults;
    }
  }
  for (const QWidget* w : stops)
    if (!reached.count(w))
      faults << QString::fromUtf8(w->metaObject()->className()) + u'#' + w->objectName() +
                    QStringLiteral(" \"%1\" is never reached by Tab").arg(w->accessibleName());
  return faults;
}

QRect boxOf(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint()), w->size()); }

// Under the offline banner: its "Try again" is read by that name, Tab reaches it where it stands among the
// page's controls (after those above it, before those below), and a toast keeps clear of the banner.
QStringList offlineFaults(QWidget* window, const QList<SpiNode>& nodes, FakeClock& clock) {
  QStringList faults;
  auto* retry = window->findChild<QWidget*>(QStringLiteral("offline-retry"));
  auto* banner = window->findChild<QWidget*>(QStringLiteral("offline-banner"));
  if (!retry || !drawnNow(retry) || !banner) return {QStringLiteral("the offline banner is not shown")};
  if (std::none_of(nodes.begin(), nodes.end(),
                   [](const SpiNode& n) { return n.role == kPushButton && n.showing && n.name == u"Try again"; }))
    faults << QStringLiteral("\"Try again\" is not read");

  QApplication::setActiveWindow(window);
  QList<QWidget*> order;
  QWidget* first = nullptr;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (!first && drawnNow(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->objectName() != u"focus-ring")
      first = w;
  if (first) first->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 200 && QApplication::focusWidget(); ++i) {
    QWidget* now = QApplication::focusWidget();
    if (order.contains(now)) break;
    order.append(now);
    QTest::keyClick(now, Qt::Key_Tab);
  }
  const qsizetype at = order.indexOf(retry);
  if (at < 0) return faults << QStringLiteral("Tab never reaches \"Try again\"");
  const QRect here = boxOf(retry);
  // The stops just before and after it, read round the cycle.
  const QWidget* before = order.at((at + order.size() - 1) % order.size());
  const QWidget* after = order.at((at + 1) % order.size());
  if (at > 0 && boxOf(before).top() > here.bottom())
    faults << QStringLiteral("\"Try again\" is reached after %1, which stands below it").arg(before->accessibleName());
  if (at + 1 < order.size() && boxOf(after).bottom() < here.top())
    faults << QStringLiteral("\"Try again\" is reached before %1, which stands above it").arg(after->accessibleName());

  VembaToast::error(first, QStringLiteral("Couldn't send it."));
  clock.advance(400ms);
  if (QWidget* toast = VembaToast::current(); !toast || boxOf(toast).intersects(boxOf(banner)))
    faults << QStringLiteral("the toast is not clear of the banner");
  VembaToast::hide();
  return faults;
}

// The program runs again under a virtual X display with a session bus and the accessibility bus
// launcher; that run reads the screens.
TEST(AccessibilityBridge, EveryScreenReadsItsTextsAndNamesInScreenOrderAndTabNeverSticks) {
  if (!qEnvironmentVariableIsSet("VEMBA_A11Y_BRIDGE_CHILD")) {
    for (const char* tool : {"Xvfb", "dbus-daemon"})
      REQUIRE_PEER(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                   QStringLiteral("%1 is not installed (run scripts/setup)").arg(QLatin1String(tool)));
    const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    REQUIRE_PEER(QFileInfo::exists(launcher), QStringLiteral("at-spi2-core is not installed (run scripts/setup)"));
    QProcess display;
    display.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                           QStringLiteral("0"), QStringLiteral("1400x1000x24"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp")});
    REQUIRE_PEER(display.waitForReadyRead(10000), QStringLiteral("Xvfb did not start"));
    const QString number = QString::fromLatin1(display.readLine().trimmed());
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    REQUIRE_PEER(bus.waitForReadyRead(10000), QStringLiteral("the session bus did not start"));
    const QString address = QString::fromLatin1(bus.readLine().trimmed());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), u':' + number);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    QProcess a11y;
    a11y.setProcessEnvironment(env);
    a11y.start(launcher, {});
    REQUIRE_PEER(a11y.waitForStarted(10000), QStringLiteral("the accessibility bus did not start"));
    env.insert(QStringLiteral("VEMBA_A11Y_BRIDGE_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("VEMBA_TEST_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=AccessibilityBridge.*")});
    const bool finished = child.waitForFinished(480000);
    const QByteArray said = child.readAll();
    for (QProcess* p : {&a11y, &bus, &display}) {
      p->terminate();
      if (!p->waitForFinished(5000)) p->kill();
      p->waitForFinished(2000);
    }
    ASSERT_TRUE(finished) << said.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    return;
  }

  // In the run under the display, styled as the app starts (which installs the app's interfaces); the
  // bridge comes up once the launcher's bus is there.
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  for (int i = 0; i < 100 && !QAccessible::isActive(); ++i) pumpFor(100);
  ASSERT_TRUE(QAccessible::isActive());
  const QDBusMessage where = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
      QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
  SpiReader reader(where.arguments().value(0).toString());
  ASSERT_TRUE(reader.connected());
  const SpiReader::Ref registry{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};

  // The mail's body is the real web view.
  ASSERT_TRUE(test::webEngineReady(nullptr));
  FakeClock clock;
  std::set<QString> shown;
  // What a screen reader is given on each screen, for a person to read beside the gallery's pictures.
  QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots"));
  QFile trees(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/screen-reader-trees.txt"));
  ASSERT_TRUE(trees.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
  QTextStream dump(&trees);
  for (const BridgeCase& c : kScreens) {
    const QString screen = QString::fromUtf8(c.location) +
                           (c.press ? QStringLiteral(" + ") + QString::fromUtf8(c.press) : QString()) +
                           (c.offline ? QStringLiteral(" offline") : QString());
    auto connectivity = std::make_shared<FakeConnectivity>();
    auto w = std::make_unique<RoutedWindow>(c.who, QSize(430, 800),
                                            std::vector<Override>{connectivityGatewayProvider.overrideWithValue(
                                                std::shared_ptr<Connectivity>(connectivity))},
                                            scriptBridgeBackend);
    w->window.window.setAttribute(Qt::WA_DontShowOnScreen, false);
    w->window.window.hide();
    w->window.window.show();
    w->router->go(QString::fromUtf8(c.location));
    clock.advance(2s);
    if (!c.press && !w->router->stack().isEmpty()) shown.insert(w->router->stack().constLast().pattern);
    if (c.press) {
      auto* button = w->window.window.findChild<QAbstractButton*>(QString::fromUtf8(c.press));
      auto* shell = w->router->view()->findChild<AppShell*>();
      if (c.press == std::string_view("drawer") && shell) shell->openDrawer();
      else if (button) button->click();
      else ADD_FAILURE() << screen.toStdString() << ": nothing to press";
      clock.advance(1s);
    }
    if (c.offline) {
      connectivity->report({NetworkLink::none});
      clock.advance(1s);
    }
    pumpFor(50);
    QWidget* window = &w->window.window;
    window->setWindowTitle(QStringLiteral("Vemba ") + screen);
    // The user reads back up the thread and returns: the list's rows are made and reused as it scrolls.
    if (auto* list = window->findChild<QAbstractScrollArea*>(QStringLiteral("thread-list"))) {
      for (bool up : {true, false}) {
        list->verticalScrollBar()->setValue(up ? 0 : list->verticalScrollBar()->maximum());
        clock.advance(100ms);
        pumpFor(20);
      }
    }

    // The window's frame, found by its title among the app's top-level objects (the web view keeps windows
    // of its own).
    QList<SpiNode> nodes;
    QRect frame;
    for (const SpiReader::Ref& app : reader.children(registry))
      for (const SpiReader::Ref& top : reader.children(app))
        if (nodes.isEmpty() && reader.read(top).name == window->windowTitle()) nodes = reader.tree(top);
    ASSERT_FALSE(nodes.isEmpty()) << screen.toStdString();
    frame = nodes.first().box;
    dump << screen << u'\n';
    for (const SpiNode& n : nodes) dump << n.line() << u'\n';
    dump << u'\n';

    QStringList faults;
    std::set<QString> read;
    for (const SpiNode& n : nodes) {
      if (!n.name.trimmed().isEmpty()) read.insert(n.name.simplified());
      if (!n.text.trimmed().isEmpty()) read.insert(n.text.simplified());
      if (!spiInteractive(n.role) || !n.showing) continue;
      if (n.name.trimmed().isEmpty() && n.role != kListItem)
        faults << QStringLiteral("role %1 at %2,%3 has no name").arg(n.role).arg(n.box.x()).arg(n.box.y());
      if (!n.box.intersects(frame))
        faults << QStringLiteral("\"%1\" is showing but off the window").arg(n.name);
    }
    for (const QString& text : shownTexts(window)) {
      const bool found = std::any_of(read.begin(), read.end(), [&](const QString& r) { return r.contains(text); });
      if (!found) faults << QStringLiteral("text \"%1\" is not read").arg(text.left(60));
    }
    // The messages in the order they stand, top to bottom.
    for (qsizetype i = 0; i < nodes.size(); ++i) {
      if (nodes[i].role != kList || nodes[i].name != u"Messages") continue;
      int lastTop = INT_MIN;
      int itemDepth = INT_MAX;  // inside a message: its own items are not messages
      for (qsizetype j = i + 1; j < nodes.size() && nodes[j].depth > nodes[i].depth; ++j) {
        if (nodes[j].depth > itemDepth) continue;
        itemDepth = INT_MAX;
        if (nodes[j].role != kListItem || !nodes[j].showing) continue;
        itemDepth = nodes[j].depth;
        if (nodes[j].box.top() < lastTop)
          faults << QStringLiteral("message \"%1\" is read after one below it").arg(nodes[j].name.left(40));
        lastTop = nodes[j].box.top();
      }
    }
    // What a row scrolled out of sight reads is not showing either.
    for (qsizetype i = 0; i < nodes.size(); ++i) {
      if (nodes[i].role != kListItem || nodes[i].showing) continue;
      for (qsizetype j = i + 1; j < nodes.size() && nodes[j].depth > nodes[i].depth; ++j)
        if (nodes[j].showing && !(nodes[j].name + nodes[j].text).trimmed().isEmpty())
          faults << QStringLiteral("\"%1\" is showing in a row that is not").arg(nodes[j].name.left(40));
    }
    if (c.heading) {
      const QString title = QString::fromUtf8(c.heading);
      const bool titled = std::any_of(nodes.begin(), nodes.end(), [&](const SpiNode& n) {
        return n.role == kHeading && n.showing && n.name.simplified() == title;
      });
      if (!titled) faults << QStringLiteral("\"%1\" is not read as a heading").arg(title);
    }
    if (c.offline) faults << offlineFaults(window, nodes, clock);
    faults << tabWalkFaults(window);
    EXPECT_EQ(faults, QStringList()) << screen.toStdString();
  }
  QStringList unread;
  for (const QString& pattern : routedPatterns())
    if (!shown.count(pattern)) unread << pattern;
  EXPECT_EQ(unread, QStringList()) << "routes whose screen the walk does not open";
}

}  // namespace
}  // namespace vemba
