#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "core/container/container.h"
#include "core/navigation/router.h"

namespace vemba {

std::shared_ptr<Router> makeAppRouter(Ref& ref);

// The app's router, built once per container: the route table below, the redirect of the app's
// sign-in, waiting-list and onboarding rules, re-run whenever the session or the access changes.
extern const Provider<std::shared_ptr<Router>> routerProvider;

// The route table: top-level routes (root navigator), then the shell's routes.
RouterConfig appRouterConfig();

// The screen of a route whose screen is not part of this build yet (one shared page).
ScreenFactory notBuilt(const QString& screenName);
// The names of the screens the route table still shows as not built.
QStringList notBuiltScreens();

// A pushed detail page (keyed by the router's page key, named by the full pattern).
Route pushedPage(QString pattern, ScreenFactory screen, bool fullscreenDialog = false);
// The lazily created top-level route of the in-app mail screen ("/mail/:id", query "mailbox").
const Route& mailRoute();

// The shared "not built" page.
class NotBuiltPage : public QWidget {
  Q_OBJECT
public:
  NotBuiltPage(const QString& screenName, const QString& location, QWidget* parent = nullptr);
  QString screenName() const { return screenName_; }

private:
  QString screenName_;
};

}  // namespace vemba
