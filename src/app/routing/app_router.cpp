/*
 * Builds the app's route table and the router that runs it. Small helpers make a Route or take one
 * by value and return it changed, so that they nest inside the table. A screen factory gets its
 * container, router and path parameters from the ScreenContext when it runs, so the table holds no
 * user state. makeAppRouter() completes the configuration with container, redirect and observers
 * before moving it into the Router, then listens to session and access so that a change runs the
 * redirect again.
 */
#include "app/routing/app_router.h"

#include <QVBoxLayout>

#include "app/routing/app_redirect.h"
#include "app/routing/route_inputs.h"
#include "app/shell/app_drawer.h"
#include "app/shell/app_shell.h"
#include "app/shell/home_page.h"
#include "core/analytics/screen_view_observer.h"
#include "core/design/app_palette.h"
#include "core/navigation/app_routes.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"
#include "features/tasks/run/live_browser_screen.h"
#include "features/foryou/presentation/foryou_screen.h"
#include "features/apps/presentation/app_detail_screen.h"
#include "features/apps/presentation/apps_screen.h"
#include "features/apps/presentation/wallet_screen.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/presentation/waitlist_screen.h"
#include "features/calls/pages/call_detail_screen.h"
#include "features/calls/pages/call_settings_screen.h"
#include "features/calls/pages/calls_screen.h"
#include "features/conversations/presentation/conversations_screen.h"
#include "features/conversations/presentation/intents_screen.h"
#include "features/conversations/presentation/new_intent_screen.h"
#include "features/conversations/presentation/thread_screen.h"
#include "features/invites/presentation/invite_screen.h"
#include "features/mail/presentation/mail_screen.h"
#include "features/connections/presentation/connections_screen.h"
#include "features/discover/presentation/discover_screen.h"
#include "features/inputs/presentation/inputs_screen.h"
#include "features/daymap/presentation/day_map_screen.h"
#include "features/profile/presentation/world_area_screen.h"
#include "features/notifications/presentation/notifications_screen.h"
#include "features/onboarding/presentation/onboarding_screen.h"
#include "features/settings/presentation/memory_screen.h"
#include "features/settings/presentation/passwords_screen.h"
#include "features/settings/presentation/routines_screen.h"
#include "features/settings/presentation/rules_screen.h"
#include "features/places/presentation/places_screen.h"
#include "features/whatsapp/presentation/whatsapp_routes.h"

namespace vemba {
namespace {

// One list for the whole process, created on first use, so it exists even if notBuilt() is called
// during static initialisation.
QStringList& notBuiltNames() {
  static QStringList names;
  return names;
}

// The defaults suit most shell pages: no transition and no children. pushedPage() builds on this
// for detail pages.
Route page(QString pattern, ScreenFactory screen, PageKind kind = PageKind::noTransition, QList<Route> children = {}) {
  Route r;
  r.pattern = std::move(pattern);
  r.screen = std::move(screen);
  r.kind = kind;
  r.children = std::move(children);
  return r;
}

// Sets no screen, because such a route only forwards: /settings leads to /memory.
Route redirect(QString pattern, QString to) {
  Route r;
  r.pattern = std::move(pattern);
  r.redirectTo = std::move(to);
  return r;
}

// Gives the page an identity that depends on a path parameter: with prefix "thread-" and id "abc"
// the key is "thread-abc", so two threads have different keys although they share one pattern. The
// lambda copies both strings because it outlives this call.
Route keyed(Route r, QString prefix, QString param) {
  r.pageKey = [prefix, param](const RouteState& s) { return prefix + s.param(param); };
  return r;
}

// Shared by /apps and /connectors, which both show AppsScreen.
ScreenFactory appsScreen() {
  return [](const ScreenContext& c) -> QWidget* { return new AppsScreen(c.container(), &c.router); };
}

// Sets the flag that places a route on the root navigator although it is declared among the
// shell's routes; the live browser uses it.
Route onRoot(Route r) {
  r.onRoot = true;
  return r;
}

// Screen views: the page now shown (pushed, replacing others, or uncovered by a pop), by its pattern.
class ScreenViews : public RouteObserver {
public:
  // Shares ownership, so the analytics observer lives at least as long as this route observer.
  explicit ScreenViews(std::shared_ptr<ScreenViewObserver> views) : views_(std::move(views)) {}
  // Reports the pattern instead of the path, so opening a thread does not put its id into the
  // screen name.
  void didShow(const RouteState& top) override { views_->pageShown(top.pattern); }

private:
  std::shared_ptr<ScreenViewObserver> views_;
};

}  // namespace

// The name is recorded when the factory is made, not when the page is shown. Asking twice for the
// same name, for instance by building the table again, leaves one entry.
ScreenFactory notBuilt(const QString& screenName) {
  if (!notBuiltNames().contains(screenName)) notBuiltNames().append(screenName);
  return [screenName](const ScreenContext& c) -> QWidget* { return new NotBuiltPage(screenName, c.route.uri); };
}

// Returns a copy. Names appear only after notBuilt() has run for them, so build the route table
// before reading this.
QStringList notBuiltScreens() { return notBuiltNames(); }

Route pushedPage(QString pattern, ScreenFactory screen, bool fullscreenDialog) {
  Route r = page(std::move(pattern), std::move(screen), PageKind::pushed);
  r.fullscreenDialog = fullscreenDialog;
  return r;
}

// The static route is built once, and later calls return the same object. appRouterConfig() puts a
// copy of it in the table.
const Route& mailRoute() {
  static const Route route = pushedPage(QStringLiteral("/mail/:id"), [](const ScreenContext& c) -> QWidget* {
    // The mailbox stays optional here, so the screen can tell a link that names none.
    return new MailScreen(c.container(), &c.router, c.route.param(QStringLiteral("id")),
                          c.route.query(QStringLiteral("mailbox")));
  });
  return route;
}

// Each call builds a new configuration without container, redirect or observers; makeAppRouter()
// adds those. Where a fixed child and a parameter child could both fit, as "new" and ":id" do
// below /intents, the fixed one is listed first. Keep that order when adding routes.
RouterConfig appRouterConfig() {
  RouterConfig config;
  config.routes = {
      page(
          QStringLiteral("/login"), [](const ScreenContext& c) -> QWidget* { return new LoginScreen(c.container()); },
          PageKind::platformDefault),
      page(
          QStringLiteral("/waitlist"), [](const ScreenContext& c) -> QWidget* { return new WaitlistScreen(c.container()); },
          PageKind::platformDefault),
      page(
          QStringLiteral("/onboarding"), [](const ScreenContext& c) -> QWidget* { return new OnboardingScreen(c.container(), &c.router); },
          PageKind::platformDefault),
      redirect(QStringLiteral("/settings"), QStringLiteral("/memory")),
      mailRoute(),
  };
  // One value copied below both /c/:id and /intents/:id, so the two kinds of thread open the
  // browser in the same way.
  const Route browser =
      onRoot(pushedPage(
          QStringLiteral("browser"),
          [](const ScreenContext& c) -> QWidget* {
            // The pattern "browser" has no parameter of its own; the id comes from the parent, so
            // /c/abc/browser gives "abc".
            return new LiveBrowserScreen(c.container(), &c.router, c.route.param(QStringLiteral("id")));
          },
          true));
  ShellRoute shell;
  shell.frame = [](QWidget* navigator, Container& container, QWidget* parent) -> QWidget* {
    return new AppShell(navigator, container, parent);
  };
  // The cast relies on shell.frame above creating an AppShell. If the frame's type changes, this
  // must change with it.
  shell.update = [](QWidget* frame, const RouteState& s) {
    static_cast<AppShell*>(frame)->setLocation(s.path, !AppRoutes::leadsWithBack(s.path));
  };
  // Top patterns start with a slash and child patterns do not, because a child extends its
  // parent's path: "settings" below /calls is /calls/settings.
  shell.routes = {
      keyed(page(QStringLiteral("/"), [](const ScreenContext& c) -> QWidget* { return new HomePage(c.container(), &c.router, c.parent); }),
            QStringLiteral("new-chat"), QString()),
      keyed(page(QStringLiteral("/c/:id"),
                 [](const ScreenContext& c) -> QWidget* {
                   // A missing "at" is an empty optional, which never equals "start", so the last
                   // argument is true only for ?at=start.
                   return new ThreadScreen(c.container(), &c.router, c.route.param(QStringLiteral("id")), ThreadLayout::chat,
                                           c.route.query(QStringLiteral("at")) == QStringLiteral("start"));
                 },
                 PageKind::noTransition, {browser}),
            QStringLiteral("thread-"), QStringLiteral("id")),
      page(QStringLiteral("/chats"), [](const ScreenContext& c) -> QWidget* { return new ConversationsScreen(c.container(), &c.router); }),
      page(QStringLiteral("/apps"), appsScreen(), PageKind::noTransition,
           {whatsAppRoute(),
            pushedPage(QStringLiteral(":slug"),
                       [](const ScreenContext& c) -> QWidget* {
                         return new AppDetailScreen(c.container(), c.route.param(QStringLiteral("slug")));
                       })}),
      page(QStringLiteral("/memory"), [](const ScreenContext& c) -> QWidget* { return new MemoryScreen(c.container()); }),
      page(QStringLiteral("/routines"), [](const ScreenContext& c) -> QWidget* { return new RoutinesScreen(c.container(), &c.router); }),
      page(QStringLiteral("/rules"), [](const ScreenContext& c) -> QWidget* { return new RulesScreen(c.container()); }),
      page(QStringLiteral("/passwords"), [](const ScreenContext& c) -> QWidget* { return new PasswordsScreen(c.container(), &c.router); }),
      page(QStringLiteral("/sign-ins"), [](const ScreenContext& c) -> QWidget* { return new SavedSessionsScreen(c.container()); }),
      page(QStringLiteral("/intents"), [](const ScreenContext& c) -> QWidget* { return new IntentsScreen(c.container(), &c.router); },
           PageKind::noTransition,
           {page(QStringLiteral("new"),
                 [](const ScreenContext& c) -> QWidget* {
                   // Without an "outcome" in the query the screen gets an empty string.
                   return new NewIntentScreen(c.container(), &c.router, c.route.query(QStringLiteral("outcome")).value_or(QString()));
                 }),
            keyed(page(QStringLiteral(":id"),
                       [](const ScreenContext& c) -> QWidget* {
                         // Intents reuse the thread screen in its group layout. The last argument
                         // is fixed to false, so "at" has no effect here, unlike on /c/:id.
                         return new ThreadScreen(c.container(), &c.router, c.route.param(QStringLiteral("id")), ThreadLayout::group, false);
                       },
                       PageKind::noTransition, {browser}),
                  QStringLiteral("intent-"), QStringLiteral("id"))}),
      page(QStringLiteral("/connectors"), appsScreen()),
      page(QStringLiteral("/calls"),
           [](const ScreenContext& c) -> QWidget* { return new CallsScreen(c.container(), &c.router); },
           PageKind::noTransition,
           {pushedPage(QStringLiteral("settings"),
                       [](const ScreenContext& c) -> QWidget* { return new CallSettingsScreen(c.container()); }),
            pushedPage(QStringLiteral(":id"), [](const ScreenContext& c) -> QWidget* {
              return new CallDetailScreen(c.container(), c.route.param(QStringLiteral("id")));
            })}),
      redirect(QStringLiteral("/me"), QStringLiteral("/inputs")),
      page(QStringLiteral("/day-map"), [](const ScreenContext& c) -> QWidget* { return new DayMapScreen(c.container(), &c.router); }),
      page(QStringLiteral("/feed"), [](const ScreenContext& c) -> QWidget* { return new ForYouScreen(c); }),
      page(QStringLiteral("/places"), [](const ScreenContext& c) -> QWidget* { return new PlacesScreen(c.container(), c.parent); }),
      // connectionsRoute / discoverRoute: their owners give the routes below them.
      connectionsRoute(),
      discoverRoute(),
      page(QStringLiteral("/wallet"), [](const ScreenContext& c) -> QWidget* { return new WalletScreen(c.container()); }),
      page(QStringLiteral("/inputs"), [](const ScreenContext& c) -> QWidget* { return new InputsScreen(c.container(), &c.router); },
           PageKind::noTransition,
           {pushedPage(QStringLiteral("world/:area"), [](const ScreenContext& c) -> QWidget* {
             // The area is the last path segment: /inputs/world/abc gives "abc".
             return new WorldAreaScreen(c.container(), &c.router, c.route.param(QStringLiteral("area")));
           })}),
      page(QStringLiteral("/notifications"), [](const ScreenContext& c) -> QWidget* { return new NotificationsScreen(c.container()); }),
      page(QStringLiteral("/invite"), [](const ScreenContext& c) -> QWidget* { return new InviteScreen(c.container()); }),
  };
  config.shell = std::move(shell);
  return config;
}

// The container is kept as a raw pointer in the configuration and in the redirect, so it must
// outlive the router.
std::shared_ptr<Router> makeAppRouter(Ref& ref) {
  Container* container = &ref.container();
  RouterConfig config = appRouterConfig();
  config.container = container;
  // Reads the current values on each run. Watching them through ref instead would make the router
  // itself depend on them and be rebuilt when they change.
  config.redirect = [container](const RouteState& s) {
    // Designated initialisers must follow the member order of RedirectInputs, so reordering that
    // struct means reordering these lines.
    return appRedirect({
        .uri = s.uri,
        .matchedLocation = s.path,
        .session = container->read(routeSessionProvider),
        .access = container->read(routeAccessProvider),
        .onboarded = container->read(routeOnboardedProvider),
        .captureInvite = container->read(routeInviteCaptureProvider),
    });
  };
  // The observer may be null, and then no screen views are reported. It has to be added before the
  // configuration is moved into the router.
  if (auto views = ref.read(screenViewObserverProvider))
    config.observers.push_back(std::make_shared<ScreenViews>(views));
  auto router = std::make_shared<Router>(std::move(config));
  // The listeners hold a weak pointer so that they don't keep the router alive; once it is gone,
  // lock() gives null and the refresh is skipped.
  std::weak_ptr<Router> weak = router;
  // Signing in or out has to move the user even when nobody navigates. The onboarding flag has no
  // listener here: it is read whenever the redirect next runs.
  ref.listen(routeSessionProvider, [weak](const std::optional<AuthSession>&) {
    if (auto r = weak.lock()) r->refresh();
  });
  // While access is loading, a signed-in user with no blocking state stays on /login. The refresh
  // at the end of the load is what moves them on.
  ref.listen(routeAccessProvider, [weak](const RouteAccess&) {
    if (auto r = weak.lock()) r->refresh();
  });
  return router;
}

// The caller's screen name is kept for screenName() only and is not drawn.
NotBuiltPage::NotBuiltPage(const QString& screenName, const QString& location, QWidget* parent)
    : QWidget(parent), screenName_(screenName) {
  setObjectName(QStringLiteral("not-built"));
  auto* layout = new QVBoxLayout(this);
  // The two equal stretches centre the text in what the margins leave. With 72 above and 32 below,
  // it sits 20 pixels under the middle of the page.
  layout->setContentsMargins(32, 72, 32, 32);
  layout->addStretch(1);
  // The screen's class and path are for tests and logs only: the user reads plain words.
  Q_UNUSED(location);
  layout->addWidget(new PaletteText(QStringLiteral("Not built yet"),
                                    {dmSans(20, 500), role(&AppPalette::ink), 1.3, 0, Qt::AlignHCenter}, this));
  layout->addSpacing(8);
  layout->addWidget(new PaletteText(QStringLiteral("This page is on its way in a later version of Vemba."),
                                    {dmSans(13), role(&AppPalette::muted), 1.4, 0, Qt::AlignHCenter}, this));
  layout->addStretch(1);
}

}  // namespace vemba
#include "moc_app_router.cpp"

namespace vemba {

// The lambda needs a Ref, so no router is built during static initialisation.
const Provider<std::shared_ptr<Router>> routerProvider =
    Provider<std::shared_ptr<Router>>("routerProvider", [](Ref& ref) { return makeAppRouter(ref); });

}  // namespace vemba
