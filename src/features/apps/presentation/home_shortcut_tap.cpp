/*
 * Turns a tap on a home shortcut into a report and the flow it opens. The id is looked up and then
 * tried in a fixed order: a browser app's sign-in sheet, a toolkit's app page, or one of two
 * in-app routes.
 */
#include "features/apps/presentation/home_shortcut_tap.h"

#include "core/async/fire_and_log.h"
#include "core/navigation/router.h"
#include "core/widgets/run_for.h"
#include "features/apps/presentation/app_detail_screen.h"
#include "features/apps/presentation/home_shortcuts_provider.h"
#include "features/signin/presentation/browser_sign_in_sheet.h"

namespace vemba {

void openHomeShortcut(QWidget* context, Router* router, Container& container, const HomeShortcuts& shown,
                      const QString& id) {
  // Without a rotation start there is nothing to tie the tap to, so it goes unreported. The report
  // precedes the lookup, so an unknown id is reported too.
  if (shown.since) container.read(shortcutReporterProvider)->tapped(id, *shown.since);
  const std::optional<ShortcutApp> app = ShortcutApp::byId(id);
  if (!app) return;
  if (app->browserApp) {
    reportAppOpened(container, app->id, AppEntry::homeShortcut);
    runFor(context, showBrowserSignIn(context, container, *app->browserApp), [](bool) {});
    return;
  }
  if (const std::optional<QString> toolkit = app->toolkit()) {
    openAppPage(router, container, *toolkit, AppEntry::homeShortcut);
    return;
  }
  if (!router) return;
  fireAndLog(router->push(id == u"trusted_people" ? QStringLiteral("/connections") : QStringLiteral("/calls/settings")),
             QStringLiteral("[apps] shortcut"));
}

}  // namespace vemba
