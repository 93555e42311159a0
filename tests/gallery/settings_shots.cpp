// The settings lists in a 430×900 window: memory, routines, rules, passwords and saved sign-ins with
// records and empty, the routine form (new, its time picker, editing), the rule, password and change
// forms, and saved sign-ins switched off.

#include <QAbstractButton>

#include "core/async/fire_and_log.h"
#include "core/ui/modal_route.h"
#include "features/settings/presentation/passwords_screen.h"
#include "features/settings/presentation/routines_screen.h"
#include "features/settings/presentation/settings_lists.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"
#include "support/routed_window.h"
#include "support/settings_backend.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// Looks the button up by object name and clicks it, then runs 700 ms on the fake clock so that the
// result can settle before the next step. A name that matches nothing is passed over and the clock
// still moves, so a renamed button shows only as a wrong picture.
void press(test::RoutedWindow& w, const char* name, FakeClock& clock) {
  if (auto* button = w.window.window.findChild<QAbstractButton*>(QString::fromUtf8(name))) button->click();
  clock.advance(700ms);
}

// Closes the form through its ModalRoute, so it works for every form whose sheet is named
// "form-sheet", whatever buttons it has. With no such sheet, or no route for it, only the clock
// moves.
void dismissSheet(test::RoutedWindow& w, FakeClock& clock) {
  if (auto* sheet = w.window.window.findChild<QWidget*>(QStringLiteral("form-sheet")))
    if (auto* route = ModalRoute::of(sheet)) route->dismiss();
  clock.advance(700ms);
}

void open(test::RoutedWindow& w, const char* location, FakeClock& clock) {
  w.router->go(QString::fromUtf8(location));
  clock.advance(1500ms);
}

// The five pages, each saved as "settings-<page><suffix>".
void shootPages(test::RoutedWindow& w, gallery::Shot& shot, const QString& suffix) {
  const char* pages[] = {"memory", "routines", "rules", "passwords", "sign-ins"};
  for (const char* page : pages) {
    // One word serves as route and file name: "memory" with the suffix "-empty" opens /memory and
    // saves settings-memory-empty. The temporary string lives until open() returns, so its c_str()
    // stays valid.
    open(w, ("/" + std::string(page)).c_str(), shot.clock);
    shot.save(&w.window.window, QStringLiteral("settings-") + QString::fromUtf8(page) + suffix);
  }
}

VEMBA_SHOT(settingsListsWithItems) {
  test::RoutedWindow w(test::Who::signedIn, QSize(430, 900));
  shootPages(w, shot, QString());
}

VEMBA_SHOT(settingsForms) {
  test::RoutedWindow w(test::Who::signedIn, QSize(430, 900));
  open(w, "/routines", shot.clock);
  press(w, "routines-new", shot.clock);
  shot.save(&w.window.window, QStringLiteral("settings-routine-form-new"));
  press(w, "routine-time", shot.clock);
  shot.save(&w.window.window, QStringLiteral("settings-routine-time-picker"));
  // The picker was opened from the form, and dismissSheet looks only for "form-sheet", so the
  // picker is cancelled first.
  press(w, "dialog-cancel", shot.clock);
  dismissSheet(w, shot.clock);
  // The edit form is opened by calling the screen itself with the first routine the provider
  // holds. A provider without a value counts as an empty list; then act() is skipped and the shot
  // shows the plain page.
  auto* routines = w.window.window.findChild<RoutinesScreen*>();
  const QList<Routine> list = w.container.read(routinesProvider).valueOr({});
  if (routines && !list.isEmpty()) routines->act(RoutineAction::edit, list.first());
  shot.clock.advance(700ms);
  shot.save(&w.window.window, QStringLiteral("settings-routine-form-edit"));
  dismissSheet(w, shot.clock);

  open(w, "/rules", shot.clock);
  press(w, "rules-new", shot.clock);
  shot.save(&w.window.window, QStringLiteral("settings-rule-form"));
  dismissSheet(w, shot.clock);

  open(w, "/passwords", shot.clock);
  press(w, "passwords-add", shot.clock);
  press(w, "password-save", shot.clock);  // empty: each field says "Required"
  shot.save(&w.window.window, QStringLiteral("settings-password-form"));
  dismissSheet(w, shot.clock);
  auto* passwords = w.window.window.findChild<PasswordsScreen*>();
  const QList<SavedPassword> saved = w.container.read(passwordsProvider).valueOr({});
  if (passwords && !saved.isEmpty()) passwords->openChange(saved.first());
  shot.clock.advance(700ms);
  shot.save(&w.window.window, QStringLiteral("settings-change-password-form"));
}

VEMBA_SHOT(settingsListsEmpty) {
  test::RoutedWindow w(test::Who::signedIn, QSize(430, 900));
  SettingsBackend backend;
  backend.serveOn(*w.services.http);
  // Home's shortcuts keep the saved sign-ins, fetched from the busy back-end at start.
  auto sessions = w.container.read(savedSessionsProvider.notifier());
  // The refresh is started and not awaited; it runs on while shootPages moves the clock, 1500 ms
  // for each page, and the sign-ins page comes last.
  fireAndLog(sessions->refresh(), QStringLiteral("shot"));
  shootPages(w, shot, QStringLiteral("-empty"));
  // shootPages ended on the sign-ins page, so it is still open here: a second refresh brings in
  // the changed answer with no navigation.
  backend.setSessionsEnabled(Json(false));
  fireAndLog(sessions->refresh(), QStringLiteral("shot"));
  shot.clock.advance(700ms);
  shot.save(&w.window.window, QStringLiteral("settings-sign-ins-off"));
}

}  // namespace
}  // namespace vemba
