/*
 * Checks routing from the strings up to a running window. Tables cover path building, deep links
 * and the redirect as plain functions, two tests run a bare Router with a route of their own, and
 * AppRouterTest runs the app's configured router inside a window. In that fixture the session,
 * access and onboarding state come from three providers the tests write; such a change reaches the
 * router with clock.flush(), while go, push and pop show in path() at once. HomeStartTest builds
 * on it with a scripted server, handed in through more() while SetUp builds the container.
 */
#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "app/routing/app_redirect.h"
#include "app/routing/app_router.h"
#include "app/routing/deep_links.h"
#include "app/routing/route_inputs.h"
#include "app/shell/app_shell.h"
#include "app/shell/home_page.h"
#include "core/analytics/screen_view_observer.h"
#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/page_refresh.h"
#include "features/auth/data/pending_invite.h"
#include "core/network/api_providers.h"
#include "core/ui/virtual_list.h"
#include "features/composer/presentation/thread_composer.h"
#include "features/conversations/presentation/conversation_links.h"
#include "features/conversations/presentation/new_chat_notifier.h"
#include "features/conversations/presentation/widgets/assistant_thinking.h"
#include "features/conversations/presentation/widgets/message_view.h"
#include "features/conversations/presentation/new_intent_screen.h"
#include "features/conversations/presentation/thread_screen.h"
#include "features/home/presentation/home_idle_view.h"
#include "features/home/presentation/home_suggestions.h"
#include "features/home/presentation/new_chat_view.h"
#include "support/fake_auth_service.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/widget_texts.h"
#include "support/in_memory_preference_store.h"
#include "support/run_task.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

using Access = RouteAccess::State;

// Only the uid is set; the other fields keep their defaults.
AuthSession userSession(const QString& uid) {
  AuthSession s;
  s.uid = uid;
  return s;
}

// The two encodings differ on purpose. In a path a space becomes %20 and a slash %2F, so the id "a
// b/c" stays one segment: /c/a%20b%2Fc. In a query a space becomes a plus, and & and = are escaped
// so that the text cannot split into further parameters; é is written as its UTF-8 bytes, %C3%A9.
TEST(AppRoutes, EncodePathIdsAndFormQueries) {
  EXPECT_EQ(AppRoutes::thread(QStringLiteral("a b/c")), QStringLiteral("/c/a%20b%2Fc"));
  EXPECT_EQ(AppRoutes::thread(QStringLiteral("a b/c"), true), QStringLiteral("/c/a%20b%2Fc?at=start"));
  EXPECT_EQ(AppRoutes::feedCard(QStringLiteral("a b")), QStringLiteral("/feed?card=a+b"));
  EXPECT_EQ(AppRoutes::app(QStringLiteral("it's(!)~*")), QStringLiteral("/apps/it's(!)~*"));
  EXPECT_EQ(AppRoutes::newIntentWith(QStringLiteral("a&b=c é")),
            QStringLiteral("/intents/new?outcome=a%26b%3Dc+%C3%A9"));
  EXPECT_EQ(AppRoutes::editConnection(QStringLiteral("x/y")), QStringLiteral("/connections/x%2Fy/edit"));
  EXPECT_EQ(AppRoutes::intentBrowser(QStringLiteral("i1")), QStringLiteral("/intents/i1/browser"));
  EXPECT_EQ(AppRoutes::worldArea(QStringLiteral("home")), QStringLiteral("/inputs/world/home"));
}

// True for pages below a section, such as one thread or one app, and false for the section's own
// path: "/c" without an id does not count as a thread.
TEST(AppRoutes, LeadsWithBack) {
  for (const char* p : {"/c/x", "/apps/gmail", "/inputs/world/home"})
    EXPECT_TRUE(AppRoutes::leadsWithBack(QString::fromUtf8(p))) << p;
  for (const char* p : {"/apps", "/c", "/inputs", "/"})
    EXPECT_FALSE(AppRoutes::leadsWithBack(QString::fromUtf8(p))) << p;
}

TEST(DeepLinks, OneTable) {
  // 64 characters is the longest id accepted, so the pair tests both sides of the limit.
  const QString id64(64, u'a');
  const QString id65(65, u'a');
  struct Row {
    QString link;
    std::optional<QString> known;
  };
  // A faulty part is handled by where it stands. A bad thread id leaves no location, as with
  // a%20b, since there is no thread to open. A bad query value costs only the query: idea=x.1
  // still opens /discover. A surplus segment after an app falls back to the section, so
  // apps/gmail/extra gives /apps.
  const std::vector<Row> rows = {
      {"vemba://c/abc", "/c/abc"},
      {"vemba:c/abc", "/c/abc"},
      {"vemba:///c/abc", "/c/abc"},
      {"vemba://c", std::nullopt},
      {"vemba://c/a%20b", std::nullopt},
      {"vemba://c/" + id64, "/c/" + id64},
      {"vemba://c/" + id65, std::nullopt},
      {"vemba://apps/gmail/extra", "/apps"},
      {"vemba://apps/whatsapp", "/apps/whatsapp"},
      {"vemba://apps/whatsapp/chats", "/apps/whatsapp/chats"},
      {"vemba://me/world/home", "/inputs/world/home"},
      {"vemba://inputs/world/home", "/inputs/world/home"},
      {"vemba://me", "/inputs"},
      {"vemba://settings/anything", "/memory"},
      {"vemba://discover?idea=x1", "/discover?idea=x1"},
      {"vemba://discover?idea=x.1", "/discover"},
      {"vemba://browser/abc", "/c/abc/browser"},
      {"vemba://intents/new", "/intents/new"},
      {"vemba://intents/i-1", "/intents/i-1"},
      {"vemba://calls/settings", "/calls/settings"},
      {"vemba://feed/card_1", "/feed?card=card_1"},
      {"vemba://connections/new", "/connections/new"},
      {"vemba://join/ABCD1234", "/"},
      {"vemba:", "/"},
      {"vemba://nowhere", std::nullopt},
      {"vemba://C/abc", "/c/abc"},  // the host is normalised to lower case
  };
  for (const auto& row : rows) {
    const QUrl url(row.link);
    EXPECT_EQ(knownDeepLinkLocation(url), row.known) << row.link.toStdString();
    EXPECT_EQ(deepLinkLocation(url), row.known.value_or(QStringLiteral("/"))) << row.link.toStdString();
  }
  // A link of another scheme, or a plain path, is not an app link. Both functions give nothing for
  // these, deepLinkLocation included, so a caller can tell them from an app link that falls back
  // to home.
  EXPECT_EQ(knownDeepLinkLocation(QUrl("https://vemba.app/c/abc")), std::nullopt);
  EXPECT_EQ(deepLinkLocation(QUrl("https://vemba.app/c/abc")), std::nullopt);
  EXPECT_EQ(deepLinkLocation(QUrl("/c/abc")), std::nullopt);
}

// The checks run in a fixed order: session, then access, then onboarding. An early one decides
// alone, so a signed-out user goes to /login whatever the onboarding flag says, and a waitlisted
// one to /waitlist although onboarded.
TEST(AppRedirect, Table) {
  const AuthSession user = userSession(QStringLiteral("u1"));
  struct Row {
    const char* name;
    QString uri;
    std::optional<AuthSession> session;
    // The last known state and whether a load is running. {nullopt, true} is a first load,
    // {active, true} a reload that keeps its earlier answer, and {nullopt, false} a first load
    // that failed.
    RouteAccess access;
    bool onboarded;
    // Nothing here means that the user stays where they are.
    std::optional<QString> expected;
  };
  const RouteAccess active{Access::active, false};
  const std::vector<Row> rows = {
      {"signed out → login", "/c/abc", std::nullopt, {}, true, "/login"},
      {"signed out at login stays", "/login", std::nullopt, {}, true, std::nullopt},
      {"waitlisted → waitlist", "/", user, {Access::waitlisted, false}, true, "/waitlist"},
      {"waitlisted at waitlist stays", "/waitlist", user, {Access::waitlisted, false}, true, std::nullopt},
      {"disabled → waitlist", "/chats", user, {Access::disabled, false}, true, "/waitlist"},
      {"a reload keeping waitlisted is known", "/", user, {Access::waitlisted, true}, true, "/waitlist"},
      {"first load at login stays", "/login", user, {std::nullopt, true}, true, std::nullopt},
      {"reload keeping active at login stays", "/login", user, {Access::active, true}, true, std::nullopt},
      {"failed first load does not hold", "/login", user, {std::nullopt, false}, true, "/"},
      {"active at waitlist → home", "/waitlist", user, active, true, "/"},
      {"onboarded at onboarding → home", "/onboarding", user, active, true, "/"},
      {"onboarded at login → home", "/login", user, active, true, "/"},
      {"onboarded app link → its location", "vemba://c/abc", user, active, true, "/c/abc"},
      {"onboarded elsewhere stays", "/chats", user, active, true, std::nullopt},
      {"not onboarded → onboarding, link dropped", "vemba://c/abc", user, active, false, "/onboarding"},
      {"not onboarded at onboarding stays", "/onboarding", user, active, false, std::nullopt},
  };
  for (const auto& row : rows) {
    const QUrl url(row.uri);
    const QString matched = url.path().isEmpty() ? QStringLiteral("/") : url.path();
    EXPECT_EQ(appRedirect({row.uri, matched, row.session, row.access, row.onboarded, {}}), row.expected) << row.name;
  }
}

// The code is kept before sign-in, and only from a join link as written: "Join" or a code with a line
// feed after it is no invitation.
TEST(AppRedirect, SavesAJoinCodeBeforeSignInFromTheLinkAsWritten) {
  // QUrl lower-cases a host, so "Join" and "join" can be told apart only in the text as written.
  // In the third link %0A is the escaped line feed.
  struct Case {
    const char* uri;
    std::optional<QString> kept;
  } cases[] = {
      {"vemba://join/ABCD1234", QStringLiteral("ABCD1234")},
      {"vemba://Join/ABCD1234", std::nullopt},
      {"vemba://join/ABCD%0A", std::nullopt},
  };
  // Each case gets a store and a container of its own, so a code kept by the first cannot show up
  // in the next.
  for (const Case& c : cases) {
    FakeClock clock;
    auto store = std::make_shared<InMemoryPreferenceStore>();
    Container container({sharedPreferencesProvider.overrideWithValue(std::shared_ptr<PreferenceStore>(store))});
    // The matched path is the same well-formed code in all three cases. A capture that read the
    // path instead of the uri would keep ABCD1234 in the two cases that expect nothing.
    const auto result = appRedirect({QString::fromUtf8(c.uri),
                                     QStringLiteral("/ABCD1234"),
                                     std::nullopt,
                                     {},
                                     false,
                                     container.read(routeInviteCaptureProvider)});
    // The store is looked at after a flush, so that a save started by the redirect has had its
    // turn.
    clock.flush();
    EXPECT_EQ(result, QStringLiteral("/login")) << c.uri;
    EXPECT_EQ(PendingInvite::pending(store), c.kept) << c.uri;
  }
}

// The account state the router reads, as tests set it.
inline const auto testSession = StateProvider<std::optional<AuthSession>>(
    "testSession", [](Ref&) { return std::optional<AuthSession>(userSession(QStringLiteral("u1"))); });
// The three providers start where no redirect is due at an ordinary page: user u1, active with no
// load running, and onboarded. A test that needs another state sets it once SetUp is done.
inline const auto testAccess = StateProvider<RouteAccess>("testAccess", [](Ref&) {
  return RouteAccess{Access::active, false};
});
inline const auto testOnboarded = StateProvider<bool>("testOnboarded", [](Ref&) { return true; });

// The container and the router are null until SetUp has run. The window is declared before both
// and so exists longer than the container attached to it.
struct AppRouterTest : ::testing::Test {
  FakeClock clock;
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  QWidget window;
  std::unique_ptr<Container> container;
  std::shared_ptr<Router> router;
  // The observer given to the container in SetUp appends here, so the first page's view is already
  // in the list when a test's body starts.
  QStringList screenViews;

  // What a fixture adds to the container.
  virtual std::vector<Override> more() { return {}; }

  // The container is built here and not in the constructor because a virtual call from the base
  // constructor would not reach a derived fixture's more(). The state providers are watched, not
  // read once, so setting one makes the route state change and the router can react.
  void SetUp() override {
    std::vector<Override> overrides{
        screenViewObserverProvider.overrideWithValue(std::make_shared<ScreenViewObserver>(
            [this](const QString& name) { screenViews.append(name); }, ScreenViewObserver::Foreground())),
        routeSessionProvider.overrideWith([](Ref& r) { return r.watch(testSession); }),
        routeAccessProvider.overrideWith([](Ref& r) { return r.watch(testAccess); }),
        routeOnboardedProvider.overrideWith([](Ref& r) { return r.watch(testOnboarded); }),
        // The sign-in screens read the identity service itself.
        authServiceProvider.overrideWithValue(auth),
        authTokenProvider.overrideWithValue(auth),
        // Screens that show the back end's data (For You) ask it through a client that answers nothing.
        apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
        httpClientProvider.overrideWithValue(std::shared_ptr<HttpClient>(std::make_shared<FakeHttpClient>())),
    };
    // These go behind the entries above. HomeStartTest overrides the HTTP client again and depends
    // on its entry winning over the one that answers nothing.
    for (Override& o : more()) overrides.push_back(std::move(o));
    container = std::make_unique<Container>(std::move(overrides));
    // The container is attached before the router's view is put into the window, since a screen
    // without a configured container uses that of its window.
    container->attachTo(&window);
    window.resize(900, 700);
    // The window counts as visible without appearing on a display, which the isVisible() checks
    // and the key and mouse events of the tests need.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    router = container->read(routerProvider);
    RouterView* view = router->view();
    // Giving a widget a new parent hides it, so the view has to be shown again below.
    view->setParent(&window);
    view->setGeometry(window.rect());
    view->show();
    clock.flush();
  }
  // The view is deleted by hand, ahead of the window that is its parent; left to the window it
  // would go only after the container was reset.
  void TearDown() override {
    // Pages go before the container they read.
    delete router->view();
    // Pages released with deleteLater() still wait in the event queue. Sending the deferred
    // deletes now destroys them while the container exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    router.reset();
    container.reset();
  }

  QString screen() const {
    QWidget* page = router->currentPage();
    if (!page) return QStringLiteral("<none>");
    if (auto* nb = qobject_cast<NotBuiltPage*>(page)) return nb->screenName();
    if (auto* nb = page->findChild<NotBuiltPage*>()) return nb->screenName();
    if (qobject_cast<RouterErrorPage*>(page)) return QStringLiteral("<error>");
    // The thread is either the page itself or sits somewhere inside the frame of a pushed page.
    auto* thread =
        qobject_cast<ThreadScreen*>(page) ? qobject_cast<ThreadScreen*>(page) : page->findChild<ThreadScreen*>();
    if (thread && thread->layout() == ThreadLayout::group) return QStringLiteral("ThreadScreen(group)");
    // A built screen by its class name; a pushed page sits inside its transition's frame.
    if (page->metaObject() == &QWidget::staticMetaObject)
      for (QWidget* child : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (QString::fromLatin1(child->metaObject()->className()).endsWith(QStringLiteral("Screen"))) page = child;
    // The part after the last "::" drops the namespaces, so vemba::HomePage is reported as
    // HomePage.
    return QString::fromLatin1(page->metaObject()->className()).section(QStringLiteral("::"), -1);
  }
  AppShell* shell() const { return router->view()->findChild<AppShell*>(); }
  // The shell can exist while hidden under a full-screen page, so finding it is not enough.
  bool shellShown() const { return shell() && shell()->isVisible(); }
};

// Several rows come in pairs where a fixed path has to win over a parameter: /calls/settings must
// not open the call with id "settings", while /calls/c9 does open a call. The same holds for
// /intents/new against /intents/i1 and /apps/whatsapp against /apps/gmail.
TEST_F(AppRouterTest, PrecedenceRedirectsAndTheErrorPage) {
  struct Row {
    const char* location;
    // The path after redirects and without the query: /settings ends at /memory, and
    // /discover?idea=i1 at /discover.
    const char* path;
    const char* screen;
  };
  const Row rows[] = {
      {"/", "/", "HomePage"},
      {"/apps/whatsapp", "/apps/whatsapp", "WhatsAppLinkScreen"},
      {"/apps/whatsapp/chats", "/apps/whatsapp/chats", "WhatsAppChatsScreen"},
      {"/apps/gmail", "/apps/gmail", "AppDetailScreen"},
      {"/calls/settings", "/calls/settings", "CallSettingsScreen"},
      {"/calls/c9", "/calls/c9", "CallDetailScreen"},
      {"/intents/new", "/intents/new", "NewIntentScreen"},
      {"/intents/i1", "/intents/i1", "ThreadScreen(group)"},
      {"/settings", "/memory", "MemoryScreen"},
      {"/me", "/inputs", "InputsScreen"},
      {"/inputs/world/home", "/inputs/world/home", "WorldAreaScreen"},
      {"/connectors", "/connectors", "AppsScreen"},
      {"/discover?idea=i1", "/discover", "DiscoverScreen"},
      {"/mail/abc?mailbox=a%40b.c", "/mail/abc", "MailScreen"},
      {"/nowhere/at/all", "/nowhere/at/all", "<error>"},
  };
  for (const auto& row : rows) {
    router->go(QString::fromUtf8(row.location));
    EXPECT_EQ(router->path(), QString::fromUtf8(row.path)) << row.location;
    EXPECT_EQ(screen(), QString::fromUtf8(row.screen)) << row.location;
  }
  // No row above opened /apps itself. The page below comes from the nesting of the routes and not
  // from what was visited before.
  router->go(QStringLiteral("/apps/whatsapp"));
  // A nested page sits on its parent: back leads to /apps.
  ASSERT_TRUE(router->canPop());
  router->pop();
  EXPECT_EQ(router->path(), QStringLiteral("/apps"));
}

TEST_F(AppRouterTest, TheDrawerRowWhatVembaKnowsOpensTheInputsPage) {
  router->go(QStringLiteral("/chats"));
  clock.flush();
  ASSERT_TRUE(shell());
  shell()->openDrawer();
  clock.flush();
  // The row is found by its object name, which is "nav-" followed by the label, so a changed label
  // changes the name looked up here.
  auto* row = shell()->drawer()->findChild<QWidget*>(QStringLiteral("nav-What Vemba knows"));
  ASSERT_NE(row, nullptr);
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 10));
  clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(router->path(), QStringLiteral("/inputs"));
  EXPECT_EQ(screen(), QStringLiteral("InputsScreen"));
}

TEST_F(AppRouterTest, PathParametersArriveDecodedAndPageKeysFollowTheId) {
  // The location is /c/a%20b%2Fc?at=start. It has to be split into segments before it is decoded,
  // or the slash in the id would make two segments and /c/:id would not match.
  router->go(AppRoutes::thread(QStringLiteral("a b/c"), true));
  // Taken as a copy, so it does not depend on the stack that the next go() replaces.
  const RouteState top = router->stack().back();
  EXPECT_EQ(top.param(QStringLiteral("id")), QStringLiteral("a b/c"));
  EXPECT_EQ(top.query(QStringLiteral("at")), QStringLiteral("start"));
  // The key holds the id, so two threads get different keys and one is not shown in the page of
  // the other. Home has no id and uses a fixed key.
  EXPECT_EQ(top.pageKey, QStringLiteral("thread-a b/c"));
  EXPECT_EQ(top.pattern, QStringLiteral("/c/:id"));
  router->go(QStringLiteral("/"));
  EXPECT_EQ(router->stack().back().pageKey, QStringLiteral("new-chat"));
  router->go(QStringLiteral("/intents/x"));
  EXPECT_EQ(router->stack().back().pageKey, QStringLiteral("intent-x"));
  router->go(QStringLiteral("/feed?card=a+b"));
  EXPECT_EQ(router->stack().back().query(QStringLiteral("card")), QStringLiteral("a b"));
  // A parameter that is missing gives nothing, which differs from one that is present but empty.
  EXPECT_EQ(router->stack().back().query(QStringLiteral("at")), std::nullopt);
}

// The feed part shows that the page survives a change of query. The form part shows that the kept
// page also acts on it, since its text must follow the new outcome without being built again.
TEST_F(AppRouterTest, AQueryChangeKeepsTheOpenPageAndTellsItTheNewLocation) {
  router->go(QStringLiteral("/feed?card=a"));
  QWidget* page = router->currentPage();
  router->go(QStringLiteral("/feed?card=b"));
  EXPECT_EQ(router->currentPage(), page);
  EXPECT_EQ(router->location(), QStringLiteral("/feed?card=b"));

  router->go(AppRoutes::newIntentWith(QStringLiteral("Book a table")));
  auto* form = qobject_cast<NewIntentScreen*>(router->currentPage());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->field()->toPlainText(), QStringLiteral("Book a table"));
  router->go(AppRoutes::newIntentWith(QStringLiteral("Plan a trip")));
  // The same widget as before, so the new text below can only have come from the changed location
  // and not from a fresh form.
  EXPECT_EQ(router->currentPage(), form);
  EXPECT_EQ(form->field()->toPlainText(), QStringLiteral("Plan a trip"));
}

// The router's own rule, with a screen of its own: only a changed location reaches a kept page.
TEST(RouterLocations, AKeptPageHearsEachNewLocationOnce) {
  struct Screen : QWidget, LocatedScreen {
    QStringList heard;
    void locationChanged(const RouteState& state) override { heard.append(state.uri); }
  };
  // A QPointer becomes null when its widget is deleted, so a page dropped by the router would also
  // fail the comparison further down.
  QPointer<Screen> built;
  RouterConfig config;
  Route pushed;
  pushed.pattern = QStringLiteral("/p");
  pushed.screen = [&](const ScreenContext&) -> QWidget* { return built = new Screen; };
  pushed.kind = PageKind::pushed;
  // The key is the same for any location, which tells the router to keep the page when only the
  // query changes.
  pushed.pageKey = [](const RouteState&) { return QStringLiteral("p"); };
  config.routes = {pushed};
  config.initialLocation = QStringLiteral("/p?x=1");
  Router router(config);
  // Declared after the router, so it is destroyed first and takes the view, by then its child,
  // with it.
  QWidget window;
  router.view()->setParent(&window);
  router.go(QStringLiteral("/p?x=1"));
  ASSERT_TRUE(built);
  Screen* first = built;
  router.go(QStringLiteral("/p?x=2"));
  // The same location a second time, which the page must not hear.
  router.go(QStringLiteral("/p?x=2"));
  EXPECT_EQ(built, first);
  // One entry for three calls of go(): the first location came with the building of the page, the
  // second was new, and the third changed nothing.
  EXPECT_EQ(first->heard, QStringList{"/p?x=2"});
}

// A screen is built with its router and container in hand: the configured one, else its window's.
TEST(RouterLocations, AScreenIsBuiltWithItsRouterAndContainer) {
  Container own;
  Container windows;
  // The first round configures a container, the second none. The cast is needed because the
  // elements of the list must agree on one type, which a bare nullptr would prevent.
  for (Container* configured : {&own, static_cast<Container*>(nullptr)}) {
    Router* seenRouter = nullptr;
    Container* seenContainer = nullptr;
    QString seenId;
    RouterConfig config;
    Route r;
    r.pattern = QStringLiteral("/c/:id");
    // The builder notes what it was handed as addresses, so the checks compare identity: the very
    // router and container, not equal ones.
    r.screen = [&](const ScreenContext& c) -> QWidget* {
      seenRouter = &c.router;
      seenContainer = &c.container();
      seenId = c.route.param(QStringLiteral("id"));
      return new QWidget;
    };
    config.routes = {r};
    config.initialLocation = QStringLiteral("/c/a1");
    config.container = configured;
    Router router(config);
    QWidget window;
    // The window has its container in both rounds, so the first round also shows that a configured
    // one wins over it.
    windows.attachTo(&window);
    router.view()->setParent(&window);
    router.go(QStringLiteral("/c/a1"));
    EXPECT_EQ(seenRouter, &router);
    EXPECT_EQ(seenContainer, configured ? &own : &windows);
    EXPECT_EQ(seenId, QStringLiteral("a1"));
  }
}

TEST_F(AppRouterTest, AFullScreenPageCoversTheShell) {
  router->go(QStringLiteral("/c/abc"));
  EXPECT_TRUE(shellShown());
  EXPECT_FALSE(shell()->showsMenu());  // a thread carries its own back control
  // The browser page covers the thread and does not replace it, so the pop below returns to
  // /c/abc.
  router->go(AppRoutes::browser(QStringLiteral("abc")));
  EXPECT_EQ(screen(), QStringLiteral("LiveBrowserScreen"));
  EXPECT_FALSE(shellShown());
  // The page's parent is the router's outer layer. Inside the shell's own area it would be hidden
  // together with the shell.
  EXPECT_EQ(router->currentPage()->parentWidget()->objectName(), QStringLiteral("root"));
  router->pop();
  EXPECT_EQ(router->path(), QStringLiteral("/c/abc"));
  EXPECT_TRUE(shellShown());
  router->go(QStringLiteral("/chats"));
  EXPECT_TRUE(shell()->showsMenu());
  // The page must give the same answer as the shell, as it has to know whether the menu button is
  // there.
  EXPECT_TRUE(MenuVisibility::of(router->currentPage()));
}

TEST_F(AppRouterTest, AnAwaitedPushReturnsThePoppedValue) {
  router->go(QStringLiteral("/chats"));
  // The push takes effect at once; the task is only for the value that comes back when the page is
  // popped.
  auto task = router->push(QStringLiteral("/calls/settings"));
  EXPECT_EQ(screen(), QStringLiteral("CallSettingsScreen"));
  router->pop(QVariant(42));
  // The pop came before anything waited on the task, so the value has to be kept until it is asked
  // for.
  const auto result = runTask(std::move(task));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->toInt(), 42);
  EXPECT_EQ(router->path(), QStringLiteral("/chats"));
  // Replacing the stack ends a pushed page without a value.
  auto dropped = router->push(QStringLiteral("/calls/settings"));
  router->go(QStringLiteral("/"));
  // The dropped push must end without a value instead of leaving its caller waiting.
  EXPECT_EQ(runTask(std::move(dropped)), std::nullopt);
}

TEST_F(AppRouterTest, RefreshSignalsReRunTheRedirect) {
  router->go(QStringLiteral("/chats"));
  container->read(testSession.notifier())->setState(std::nullopt);
  // No navigation happens here: the change of session alone, once passed on by the flush, has to
  // move the user from /chats to /login.
  clock.flush();
  EXPECT_EQ(router->path(), QStringLiteral("/login"));
  EXPECT_EQ(screen(), QStringLiteral("LoginScreen"));
  // Signed in while the access answer loads: held on /login.
  container->read(testAccess.notifier())->setState(RouteAccess{std::nullopt, true});
  // Set after the access. A new session together with the old active access would count as
  // admitted and lead from /login to home.
  container->read(testSession.notifier())->setState(userSession(QStringLiteral("u2")));
  clock.flush();
  EXPECT_EQ(router->path(), QStringLiteral("/login"));
  // Onboarding is set before the access becomes active for the same reason: an active, onboarded
  // user at /login would be sent to home instead.
  container->read(testOnboarded.notifier())->setState(false);
  container->read(testAccess.notifier())->setState(RouteAccess{Access::active, false});
  clock.flush();
  EXPECT_EQ(router->path(), QStringLiteral("/onboarding"));
}

TEST_F(AppRouterTest, EscapeAndAltLeftPop) {
  // go() leaves a single page here, so the two pushes below make a stack of three and two pops
  // bring it back to /calls.
  router->go(QStringLiteral("/calls"));
  // The pushed pages return nothing of interest, so their tasks are handed off instead of being
  // awaited.
  fireAndLog(router->push(QStringLiteral("/calls/settings")), QStringLiteral("push"));
  fireAndLog(router->push(QStringLiteral("/calls/c1")), QStringLiteral("push"));
  QWidget* page = router->currentPage();
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_EQ(router->path(), QStringLiteral("/calls/settings"));
  QTest::keyClick(router->currentPage(), Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(router->path(), QStringLiteral("/calls"));
  QTest::keyClick(router->currentPage(), Qt::Key_Escape);  // nothing left to pop
  EXPECT_EQ(router->path(), QStringLiteral("/calls"));
}

TEST_F(AppRouterTest, ScreenViewsNameEveryPageShownByItsPattern) {
  EXPECT_EQ(screenViews, QStringList{QStringLiteral("/")});  // the first page too
  screenViews.clear();
  router->go(QStringLiteral("/calls"));
  fireAndLog(router->push(QStringLiteral("/calls/c1")), QStringLiteral("push"));
  router->go(QStringLiteral("/calls?tab=2"));  // same page, only the query: no new view
  router->go(QStringLiteral("/c/abc"));
  fireAndLog(router->push(QStringLiteral("/apps/gmail")), QStringLiteral("push"));
  router->pop();  // uncovers the thread
  // Each entry is a pattern, so ids such as c1 or abc stay out of the names. The third entry comes
  // from going to /calls?tab=2, which takes the call page off and shows /calls again. The last one
  // is the thread that the pop uncovers.
  EXPECT_EQ(screenViews,
            (QStringList{QStringLiteral("/calls"), QStringLiteral("/calls/:id"), QStringLiteral("/calls"),
                         QStringLiteral("/c/:id"), QStringLiteral("/apps/:slug"), QStringLiteral("/c/:id")}));
}

TEST_F(AppRouterTest, F5RefreshesThePartOfThePageNearestTheFocus) {
  router->go(QStringLiteral("/chats"));
  QWidget* page = router->currentPage();
  ASSERT_NE(page, nullptr);
  QStringList ran;
  auto* inner = new QWidget(page);
  auto* field = new QLineEdit(inner);
  // A child added to a page that is already shown stays hidden until it is shown itself, and a
  // hidden field could not take the focus.
  inner->show();
  PageRefresh::set(page, [&] { ran.append(QStringLiteral("page")); });
  QTest::keyClick(page, Qt::Key_F5);
  // From here on both the page and its inner part have an action. F5 from the field must run just
  // the nearer one, so "page" appears once in the list, from the first key press.
  PageRefresh::set(inner, [&] { ran.append(QStringLiteral("inner")); });
  field->setFocus();
  QTest::keyClick(field, Qt::Key_F5);
  QTest::keyClick(field, Qt::Key_Escape);  // F5 is not back
  EXPECT_EQ(ran, (QStringList{QStringLiteral("page"), QStringLiteral("inner")}));
  EXPECT_EQ(router->path(), QStringLiteral("/chats"));
  // A page without an action lets the key through.
  router->go(AppRoutes::browser(QStringLiteral("abc")));
  // False means that no action was found, which is what lets the key go on to others.
  EXPECT_FALSE(PageRefresh::run(router->currentPage(), nullptr));
}

// Home against a scripted server: a chat started there shows at once, then its thread replaces home.
struct HomeStartTest : AppRouterTest {
  using Reply = FakeHttpClient::Reply;
  // Shared with the container, so a test can script further answers and read the requests while
  // the app is running.
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();

  HomeStartTest() { auth->signInAs(QStringLiteral("u1")); }  // the requests carry a session
  std::vector<Override> more() override {
    return {httpClientProvider.overrideWithValue(http),
            apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
            conversationsUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); })};
  }
  // Used whole as the answer to the start and in parts for the two reads of the thread, so that
  // the three answers agree on conversation n1 and its one message.
  static Json chatReply() {
    const Json conversation{{"id", "n1"}, {"title", ""}, {"status", "working"}, {"updatedAt", "2025-06-11T08:00:00Z"}};
    const Json message{{"id", "s1"},         {"conversationId", "n1"}, {"role", "user"},
                       {"text", "plan a trip"}, {"clientId", "x"},        {"createdAt", "2025-06-11T08:00:00Z"}};
    return Json{{"conversation", conversation}, {"message", message}};
  }
  // Null when the current page holds no home view. composer() and thinking() use the result
  // unchecked, so they may be called only while home is shown.
  NewChatView* home() const { return router->currentPage()->findChild<NewChatView*>(); }
  ThreadComposer* composer() const { return home()->findChild<ThreadComposer*>(); }
  // A line that exists but is hidden counts as none.
  QWidget* thinking() const {
    QWidget* line = home()->thinking();
    return line && line->isVisible() ? line : nullptr;
  }
};

// The composer's part (Enter sends) is the composer's own test and the end-to-end scenario's; here the
// chat starts as the composer starts it, and home shows it.
TEST_F(HomeStartTest, HomeShowsTheChatBeingStartedThenItsFailureAndTheRetryOpensTheThread) {
  // The failure arrives after two seconds: at 500 ms the chat is still being started, and after
  // five more seconds it has failed.
  http->on("POST", "/v1/chat", Reply::status(400).delay(std::chrono::seconds(2)));
  router->go(QStringLiteral("/"));
  ASSERT_EQ(screen(), QStringLiteral("HomePage"));
  clock.flush();
  // The task is held so that the test can tell that the start has ended, failed or not.
  auto started = testing::start(container->read(newChatProvider.notifier())->start(QStringLiteral("plan a trip")));
  clock.advance(std::chrono::milliseconds(500));
  EXPECT_EQ(home()->body(), HomeBody::starting);
  EXPECT_TRUE(test::showsText(home()->startingMessage(), QStringLiteral("plan a trip")));
  EXPECT_NE(thinking(), nullptr);
  EXPECT_FALSE(composer()->field()->isEnabled());  // one start at a time

  clock.advance(std::chrono::seconds(5));
  ASSERT_TRUE(started->done);
  // A failed start leaves the user at home with the message and its retry button, and the composer
  // accepts input again.
  EXPECT_EQ(router->path(), QStringLiteral("/"));
  auto* retry = home()->findChild<QAbstractButton*>(QStringLiteral("message-retry"));
  ASSERT_NE(retry, nullptr);
  EXPECT_TRUE(retry->isVisible());
  EXPECT_EQ(thinking(), nullptr);
  EXPECT_TRUE(composer()->field()->isEnabled());

  // From here on the same request succeeds, so the retry sends the start again and gets the
  // conversation. These answers must be in place before the click.
  http->on("POST", "/v1/chat", Reply::json(chatReply()));
  http->on("GET", "/v1/conversations/n1", Reply::json(chatReply()["conversation"]));
  http->on("GET", "/v1/conversations/n1/messages", Reply::json(Json{{"items", Json::array({chatReply()["message"]})}}));
  QTest::mouseClick(retry, Qt::LeftButton);
  clock.advance(std::chrono::seconds(1));
  const auto posts = http->requestsTo("POST", "/v1/chat");
  ASSERT_EQ(posts.size(), 2);
  // The retry repeats the clientId of the first attempt, which marks both as the same message and
  // not as two chats.
  EXPECT_EQ(Json::parse(posts[0].body.toStdString())["clientId"], Json::parse(posts[1].body.toStdString())["clientId"]);
  EXPECT_EQ(router->path(), QStringLiteral("/c/n1"));
  EXPECT_EQ(router->stack().size(), 1);  // home was replaced, not covered
  auto* thread = qobject_cast<ThreadScreen*>(router->currentPage());
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread->conversationId(), QStringLiteral("n1"));
  EXPECT_TRUE(test::showsText(thread->list(), QStringLiteral("plan a trip")));  // the seed, without a load
}

// Home's views move the user through the router the route gave home, not one they look for.
TEST_F(HomeStartTest, HomesViewsOpenTheirPagesThroughTheWindowsRouter) {
  struct Case {
    const char* name;
    // Looked up by a function because the button exists only once home has been opened, which
    // happens anew for each case.
    std::function<QAbstractButton*(NewChatView*)> button;
    const char* path;
  };
  const Case cases[] = {
      {"routines", [](NewChatView* v) { return v->findChild<QAbstractButton*>(QStringLiteral("home-routines-see-all")); },
       "/routines"},
      {"discover", [](NewChatView* v) -> QAbstractButton* { return v->idleView()->suggestions()->discover(); }, "/discover"},
  };
  for (const Case& c : cases) {
    // Each case has left home for another page, so the next has to return there first.
    router->go(QStringLiteral("/"));
    clock.flush();
    ASSERT_NE(home(), nullptr) << c.name;
    // The idle view is what home shows while no chat is being started, and both buttons belong to
    // that state.
    ASSERT_NE(home()->idleView(), nullptr) << c.name;
    QAbstractButton* button = c.button(home());
    ASSERT_NE(button, nullptr) << c.name;
    button->click();
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(router->path(), QString::fromLatin1(c.path)) << c.name;
  }
}

}  // namespace
}  // namespace vemba
