// Every routed screen, as a new user meets it: what assistive technology reads, where Tab goes, whether its
// text fits at the window's narrowest and widest, and whether its colours follow a change of theme.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/routing/app_router.h"
#include "app/shell/app_drawer.h"
#include "app/shell/app_shell.h"
#include "core/design/app_theme.h"
#include "core/design/theme_animator.h"
#include "core/ui/focus_ring.h"
#include "core/widgets/palette_text.h"
#include "support/fake_clock.h"
#include "support/routed_window.h"
#include "support/web_engine.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using test::RoutedWindow;
using test::Who;

struct RouteCase {
  const char* location;
  Who who = Who::signedIn;
  bool drawer = false;
};

// Every screen of the route table (a test below holds the list to it), and the drawer over a busy page.
const RouteCase kRoutes[] = {
    {"/login", Who::signedOut},
    {"/waitlist", Who::waitlisted},
    {"/onboarding", Who::newUser},
    {"/"},
    {"/chats"},
    {"/c/c1"},
    {"/intents"},
    {"/intents/new"},
    {"/intents/c1"},
    {"/notifications"},
    {"/invite"},
    {"/calls"},
    {"/calls/k5"},
    {"/feed"},
    {"/connections"},
    {"/connections/new"},
    {"/connections/p1"},
    {"/connections/p1/edit"},
    {"/memory"},
    {"/routines"},
    {"/rules"},
    {"/passwords"},
    {"/sign-ins"},
    {"/apps/whatsapp"},
    {"/apps/whatsapp/chats"},
    {"/apps/whatsapp/new"},
    {"/mail/m1?mailbox=ana%40example.com"},
    {"/inputs"},
    {"/inputs/world/food"},
    {"/day-map"},
    {"/c/c1/browser"},
    {"/intents/c1/browser"},
    {"/apps"},
    {"/apps/notion"},
    {"/connectors"},
    {"/calls/settings"},
    {"/places"},
    {"/discover"},
    {"/wallet"},
    {"/chats", Who::signedIn, true},
};

class ScreenAudit : public ::testing::Test {
protected:
  ~ScreenAudit() override { ThemeAnimator::instance().apply(AppTheme::light(), false); }

  // Opens the case's location (and the drawer) and lets loading and entrances finish.
  std::unique_ptr<RoutedWindow> open(const RouteCase& c, QSize size = QSize(430, 800)) {
    // The mail's body is the real web view.
    if (QString::fromUtf8(c.location).startsWith(QStringLiteral("/mail/"))) {
      EXPECT_TRUE(test::webEngineReady(nullptr));
    }
    auto w = std::make_unique<RoutedWindow>(c.who, size);
    w->router->go(QString::fromUtf8(c.location));
    clock.advance(2s);
    if (c.drawer) {
      auto* shell = w->router->view()->findChild<AppShell*>();
      EXPECT_TRUE(shell) << c.location;
      if (shell) shell->openDrawer();
      clock.advance(1s);
    }
    QCoreApplication::processEvents();
    return w;
  }

  static QString nameOf(const RouteCase& c) {
    return QString::fromUtf8(c.location) + (c.drawer ? QStringLiteral(" + drawer") : QString());
  }

  FakeClock clock;
};

QString describe(const QWidget* w) {
  QString d = QString::fromUtf8(w->metaObject()->className());
  if (!w->objectName().isEmpty()) d += u'#' + w->objectName();
  return d;
}

bool shown(const QWidget* w) { return w->isVisible() && !w->visibleRegion().isEmpty(); }

// The widgets drawn now: the open drawer, a dialog or a sheet covers the page under it, whose controls
// are then neither read nor reached.
QList<QWidget*> shownWidgets(QWidget* window) {
  QWidget* top = nullptr;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w->isVisible() &&
        (w->objectName() == u"app-drawer" || w->objectName() == u"modal-dialog" || w->objectName() == u"modal-sheet"))
      top = w;
  QList<QWidget*> all;
  for (QWidget* w : (top ? top : window)->findChildren<QWidget*>())
    if (shown(w)) all.append(w);
  return all;
}

bool interactive(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::ListItem:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown: return true;
    default: return false;
  }
}

bool tabFocusable(const QWidget* w) {
  return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() && w->objectName() != u"focus-ring";
}

// Walks the interface tree from the window: an interactive element, or one Tab can focus, needs a role
// a screen reader announces and a name.
QStringList accessibilityFaults(QWidget* window) {
  QStringList faults;
  std::set<const QWidget*> drawn;
  for (QWidget* w : shownWidgets(window)) drawn.insert(w);
  std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* iface, int depth) {
    if (!iface || !iface->isValid() || depth > 80) return;
    if (iface->state().invisible) return;
    auto* widget = qobject_cast<QWidget*>(iface->object());
    if (widget && drawn.count(widget)) {
      const QAccessible::Role role = iface->role();
      const bool focusable = tabFocusable(widget);
      if (interactive(role) || focusable) {
        const QString name = iface->text(QAccessible::Name).trimmed();
        const bool unnamed = name.isEmpty() && iface->text(QAccessible::Description).trimmed().isEmpty();
        if (!interactive(role) && role != QAccessible::List && role != QAccessible::StaticText)
          faults << describe(widget) + QStringLiteral(": focusable with role %1").arg(int(role));
        else if (unnamed && role != QAccessible::List)
          faults << describe(widget) + QStringLiteral(": no name");
      }
    }
    for (int i = 0; i < iface->childCount(); ++i) walk(iface->child(i), depth + 1);
  };
  walk(QAccessible::queryAccessibleInterface(window), 0);
  return faults;
}

// Presses Tab from the first control through the whole chain: every control that takes the focus by
// Tab must be reached.
QStringList tabFaults(QWidget* window) {
  QList<QWidget*> focusable;
  for (QWidget* w : shownWidgets(window))
    if (tabFocusable(w)) focusable.append(w);
  if (focusable.isEmpty()) return {};
  QApplication::setActiveWindow(window);
  focusable.first()->setFocus(Qt::TabFocusReason);
  std::set<QWidget*> reached;
  for (int i = 0; i < focusable.size() * 2 + 8; ++i) {
    QWidget* now = QApplication::focusWidget();
    if (!now) break;
    reached.insert(now);
    QTest::keyClick(now, Qt::Key_Tab);
  }
  QStringList faults;
  for (QWidget* w : focusable)
    if (!reached.count(w)) faults << describe(w) + QStringLiteral(": Tab never reaches it");
  return faults;
}

// Where a control stands in the window (scrolled out of view too), for the reading order.
QRect placeOf(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint()), w->size()); }

// Whether `a` reads before `b`: above it (with no vertical overlap), or beside it to the left on the same line.
bool readsBefore(const QRect& a, const QRect& b) {
  if (a.bottom() < b.top()) return true;
  if (b.bottom() < a.top()) return false;
  return a.center().x() < b.center().x();
}

// Tab from the control that reads first goes on in reading order once round: a step to a control that
// reads before the one it left is a fault, except the one step that wraps to the start.
QStringList tabOrderFaults(QWidget* window) {
  QList<QWidget*> focusable;
  for (QWidget* w : shownWidgets(window))
    if (tabFocusable(w)) focusable.append(w);
  if (focusable.size() < 2) return {};
  QWidget* first = *std::min_element(focusable.begin(), focusable.end(), [](QWidget* a, QWidget* b) {
    const QRect ra = placeOf(a), rb = placeOf(b);
    return std::pair(ra.top(), ra.left()) < std::pair(rb.top(), rb.left());
  });
  QApplication::setActiveWindow(window);
  first->setFocus(Qt::TabFocusReason);
  // Each step compares the two controls where they stand once the focus moved (a page may have scrolled).
  auto text = [](const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
  QList<QWidget*> chain{first};
  QStringList faults;
  for (int i = 0; i < focusable.size() * 2 + 8; ++i) {
    QWidget* before = chain.last();
    QTest::keyClick(before, Qt::Key_Tab);
    QWidget* now = QApplication::focusWidget();
    if (!now || chain.contains(now)) break;
    chain.append(now);
    // Back to a list that holds the start (scrolled on by Tab) is the wrap as well.
    if (!before->isAncestorOf(now) && !now->isAncestorOf(first) && readsBefore(placeOf(now), placeOf(before)))
      faults << describe(before) + QStringLiteral(" -> ") + describe(now) + QStringLiteral(": Tab goes back (") +
                    text(placeOf(before)) + QStringLiteral(" -> ") + text(placeOf(now)) + u')';
  }
  return faults;
}

// Text that does not fit must wrap or end in "…": a label, a wrapped run or a one-line hint cut short
// without one is a fault.
QStringList clippedText(QWidget* window) {
  QStringList faults;
  const QString ellipsis = QStringLiteral("\u2026");
  for (QWidget* w : shownWidgets(window)) {
    if (auto* text = qobject_cast<PaletteText*>(w)) {
      if (text->style().maxLines != 1 && !text->text().isEmpty() &&
          text->height() + 1 < text->heightForWidth(text->width()))
        faults << describe(w) + QStringLiteral(" \"%1\": %2 px high, needs %3")
                                    .arg(text->text().left(40))
                                    .arg(text->height())
                                    .arg(text->heightForWidth(text->width()));
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().isEmpty() || label->textFormat() == Qt::RichText) continue;
      const int room = label->contentsRect().width() - 2 * label->margin();
      if (label->wordWrap()) {
        if (label->height() + 1 < label->heightForWidth(label->width()))
          faults << describe(w) + QStringLiteral(" \"%1\": cut at the bottom").arg(label->text().left(40));
      } else if (label->fontMetrics().horizontalAdvance(label->text()) > room + 1 &&
                 !label->text().endsWith(ellipsis)) {
        faults << describe(w) + QStringLiteral(" \"%1\": cut at the end").arg(label->text().left(40));
      }
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
      const QString hint = edit->placeholderText();
      const int lines = edit->viewport()->height() / std::max(1, edit->fontMetrics().lineSpacing());
      if (edit->document()->isEmpty() && !hint.isEmpty() && lines < 2 &&
          edit->fontMetrics().horizontalAdvance(hint) > edit->viewport()->width() - 4 && !hint.endsWith(ellipsis))
        faults << describe(w) + QStringLiteral(" hint \"%1\": wraps into a one-line field").arg(hint);
    }
  }
  return faults;
}

// The full patterns of the table's routes that build a screen (redirects have none).
QStringList screenPatterns(const QList<Route>& routes, const QString& above = QString()) {
  QStringList out;
  for (const Route& r : routes) {
    const QString full = above.isEmpty() ? r.pattern : above + (above.endsWith(u'/') ? QString() : QStringLiteral("/")) + r.pattern;
    if (r.screen) out << full;
    out << screenPatterns(r.children, full);
  }
  return out;
}

TEST(ScreenAuditRoutes, TheAuditOpensEveryRouteOfTheTable) {
  RouterConfig table = appRouterConfig();
  QStringList missing = screenPatterns(table.routes) + screenPatterns(table.shell->routes);
  Router router(std::move(table));
  for (const RouteCase& c : kRoutes) {
    router.go(QString::fromUtf8(c.location));
    missing.removeAll(router.stack().last().pattern);
  }
  EXPECT_EQ(missing, QStringList());
}

TEST_F(ScreenAudit, EveryControlHasARoleAndANameAndTabReachesIt) {
  for (const RouteCase& c : kRoutes) {
    for (bool dark : {false, true}) {
      ThemeAnimator::instance().apply(dark ? AppTheme::dark() : AppTheme::light(), false);
      auto w = open(c);
      EXPECT_EQ(accessibilityFaults(&w->window.window), QStringList()) << nameOf(c).toStdString();
      EXPECT_EQ(tabFaults(&w->window.window), QStringList()) << nameOf(c).toStdString();
      EXPECT_EQ(tabOrderFaults(&w->window.window), QStringList()) << nameOf(c).toStdString();
    }
  }
}

TEST_F(ScreenAudit, TextFitsOrEndsInAnEllipsisFrom360To1200Pixels) {
  for (const RouteCase& c : kRoutes) {
    for (bool dark : {false, true}) {
      ThemeAnimator::instance().apply(dark ? AppTheme::dark() : AppTheme::light(), false);
      auto w = open(c, QSize(360, 800));
      for (int width : {360, 430, 1200}) {
        w->resize(QSize(width, 800));
        clock.advance(100ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(clippedText(&w->window.window), QStringList())
            << nameOf(c).toStdString() << " at " << width << (dark ? " dark" : " light");
      }
    }
  }
}

// The colours a standard control keeps in its own Qt palette or style sheet.
QStringList keptColours(QWidget* root) {
  QStringList colours;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    QStringList own;
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::PlaceholderText, QPalette::ButtonText, QPalette::Base,
          QPalette::Window, QPalette::Button, QPalette::Highlight, QPalette::HighlightedText})
      own << w->palette().color(role).name(QColor::HexArgb);
    colours << describe(w) + u' ' + own.join(u',') + u' ' + w->styleSheet();
  }
  return colours;
}

TEST_F(ScreenAudit, ColoursFollowTwoThemeSwitchesAsAFreshScreenHasThem) {
  const RouteCase cases[] = {
      {"/"}, {"/c/c1"}, {"/intents/new"}, {"/notifications"}, {"/invite"}, {"/login", Who::signedOut},
      {"/connections"}, {"/connections/p1"}, {"/connections/new"}};
  for (const RouteCase& c : cases) {
    for (bool startDark : {true, false}) {
      const AppTheme& first = startDark ? AppTheme::dark() : AppTheme::light();
      const AppTheme& second = startDark ? AppTheme::light() : AppTheme::dark();
      ThemeAnimator::instance().apply(first, false);
      auto switched = open(c);
      // As the drawer's toggle does: blended over 200 ms, there and back.
      ThemeAnimator::instance().apply(second);
      clock.advance(400ms);
      ThemeAnimator::instance().apply(first);
      clock.advance(400ms);
      ThemeAnimator::instance().apply(second);
      clock.advance(400ms);
      QCoreApplication::processEvents();
      const QStringList after = keptColours(&switched->window.window);
      switched.reset();
      auto fresh = open(c);
      const QStringList built = keptColours(&fresh->window.window);
      QStringList differ;
      for (int i = 0; i < std::min(after.size(), built.size()); ++i)
        if (after[i] != built[i]) differ << after[i] + QStringLiteral("  vs fresh  ") + built[i];
      EXPECT_EQ(differ, QStringList()) << nameOf(c).toStdString() << (startDark ? " dark→light" : " light→dark");
    }
  }
}

TEST_F(ScreenAudit, TheFocusRingShowsForTheKeyboardOnlyAndFollowsItsControl) {
  auto w = open({"/chats"});
  QApplication::setActiveWindow(&w->window.window);
  QWidget* refresh = w->window.window.findChild<QWidget*>(QStringLiteral("conversations-refresh"));
  ASSERT_TRUE(refresh);
  // A click focuses without a ring.
  QTest::mouseClick(refresh, Qt::LeftButton);
  refresh->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(FocusRing::shown(), nullptr);
  // Tab shows it round the control it lands on, in the palette's colour.
  QTest::keyClick(refresh, Qt::Key_Tab);
  QCoreApplication::processEvents();
  QWidget* now = QApplication::focusWidget();
  ASSERT_TRUE(now);
  FocusRing* ring = FocusRing::shown();
  ASSERT_TRUE(ring) << describe(now).toStdString() << " keyboard " << FocusRing::keyboardMode();
  EXPECT_EQ(ring->target(), now);
  ASSERT_TRUE(ring->parentWidget()->isAncestorOf(now));
  EXPECT_TRUE(ring->geometry().intersects(QRect(now->mapTo(ring->parentWidget(), QPoint()), now->size())));
  const QImage drawn = ring->grab().toImage();
  const QColor edge = drawn.pixelColor(drawn.width() / 2, 1);
  EXPECT_GT(edge.alpha(), 0);
  // A press of the mouse hides it again.
  QTest::mousePress(now, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(FocusRing::shown(), nullptr);
}

}  // namespace
}  // namespace vemba
