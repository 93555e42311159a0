// Whole routed screens as a new user meets them: keyboard focus, the drawer over a busy page, a narrow
// composer and the colours after a change of theme.

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>

#include "app/shell/app_shell.h"
#include "core/design/app_theme.h"
#include "core/design/theme_animator.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"
#include "support/routed_window.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using test::Who;

std::unique_ptr<test::RoutedWindow> openAt(gallery::Shot& shot, const char* location, QSize size = QSize(430, 800)) {
  auto w = std::make_unique<test::RoutedWindow>(Who::signedIn, size);
  w->router->go(QString::fromUtf8(location));
  shot.clock.advance(2s);
  return w;
}

// Focus moved there by the keyboard, as Tab moves it.
void keyboardFocus(gallery::Shot& shot, test::RoutedWindow& w, const char* name) {
  QApplication::setActiveWindow(&w.window.window);
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QCoreApplication::sendEvent(&w.window.window, &tab);
  for (QWidget* target : w.window.window.findChildren<QWidget*>(QString::fromLatin1(name)))
    if (target->isVisible()) {
      target->setFocus(Qt::TabFocusReason);
      break;
    }
  shot.clock.advance(100ms);
  QCoreApplication::processEvents();
}

}  // namespace

VEMBA_SHOT(polishNotifications) {
  auto w = openAt(shot, "/notifications");
  shot.save(&w->window.window, QStringLiteral("polish-notifications"));
}

VEMBA_SHOT(polishDrawerOverBusyPage) {
  auto w = openAt(shot, "/invite");
  w->router->view()->findChild<AppShell*>()->openDrawer();
  shot.clock.advance(1s);
  shot.save(&w->window.window, QStringLiteral("polish-drawer-busy"));
}

VEMBA_SHOT(polishThreadKeyboardFocus) {
  auto w = openAt(shot, "/c/c1");
  keyboardFocus(shot, *w, "composer-field");
  shot.save(&w->window.window, QStringLiteral("polish-focus-composer"));
  keyboardFocus(shot, *w, "card-approve");
  shot.save(&w->window.window, QStringLiteral("polish-focus-card"));
}

VEMBA_SHOT(polishComposerAt360) {
  auto w = openAt(shot, "/c/c1", QSize(360, 720));
  shot.save(&w->window.window, QStringLiteral("polish-composer-360"));
}

VEMBA_SHOT(polishAfterThemeSwitch) {
  // Built in the other theme, then switched to this one as the drawer's toggle does.
  const AppTheme& now = shot.dark() ? AppTheme::dark() : AppTheme::light();
  ThemeAnimator::instance().apply(shot.dark() ? AppTheme::light() : AppTheme::dark(), false);
  auto w = openAt(shot, "/c/c1");
  ThemeAnimator::instance().apply(now);
  shot.clock.advance(400ms);
  shot.save(&w->window.window, QStringLiteral("polish-after-switch"));
  shot.saveAccessibility(&w->window.window, QStringLiteral("polish-after-switch"));
}

}  // namespace vemba
