// The router's frame in both themes: the shell on a wide window, the drawer over it, the error page.

#include <QCoreApplication>

#include "app/routing/app_router.h"
#include "app/routing/route_inputs.h"
#include "app/shell/app_drawer.h"
#include "app/shell/app_shell.h"
#include "app/shell/drawer_recents.h"
#include "app/shell/offline_message.h"
#include "core/container/container.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"
#include "support/overlay_window.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// A signed-in, onboarded user with a few conversations, in a 900×720 window.
struct RoutedWindow {
  explicit RoutedWindow(std::optional<QString> offline = std::nullopt)
      : container({
            routeSessionProvider.overrideWith([](Ref&) {
              AuthSession s;
              s.uid = QStringLiteral("u1");
              return std::optional<AuthSession>(s);
            }),
            routeAccessProvider.overrideWith([](Ref&) { return RouteAccess{RouteAccess::State::active, false}; }),
            routeOnboardedProvider.overrideWith([](Ref&) { return true; }),
            shellAccountNetworkErrorProvider.overrideWith([offline](Ref&) { return offline; }),
            drawerRecentsProvider.overrideWith([](Ref&) {
              DrawerRecents r;
              const char* titles[] = {"Dinner for Friday", "", "Electricity bill", "Flight check-in", "Dentist",
                                      "Birthday present for Ana", "Weekend in Lisbon", "Car insurance"};
              for (int i = 0; i < 8; ++i)
                r.items.append({QStringLiteral("c%1").arg(i), QString::fromUtf8(titles[i]), QString(),
                                i == 0   ? RecentConversation::Status::waiting
                                : i == 2 ? RecentConversation::Status::working
                                         : RecentConversation::Status::idle});
              return r;
            }),
        }) {
    container.attachTo(&window.window);
    router = container.read(routerProvider);
    RouterView* view = router->view();
    view->setParent(window.page);
    view->setGeometry(window.page->rect());
    view->show();
    window.page->show();
  }
  test::OverlayWindow window{QSize(900, 720)};
  Container container;
  std::shared_ptr<Router> router;
};

VEMBA_SHOT(navShell) {
  RoutedWindow w;
  w.router->go(QStringLiteral("/chats"));
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("nav-shell"));

  w.router->view()->findChild<AppShell*>()->openDrawer();
  w.router->go(QStringLiteral("/c/c2"));
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("nav-drawer"));

  w.router->view()->findChild<AppShell*>()->drawer()->close();
  w.router->go(QStringLiteral("/nowhere"));
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("nav-error-page"));
}

VEMBA_SHOT(navOffline) {
  RoutedWindow w(QStringLiteral("Couldn't reach Vemba. Check your connection and try again."));
  w.router->go(QStringLiteral("/memory"));
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("nav-offline-banner"));
}

}  // namespace
}  // namespace vemba

#include <QVBoxLayout>

#include "core/widgets/page_kit.h"
#include "core/widgets/vault_components.h"
#include "core/widgets/vemba_toast.h"

namespace vemba {
namespace {

VEMBA_SHOT(pageKitSheet) {
  test::OverlayWindow host(QSize(480, 720));
  host.page->show();
  auto task = showVembaSheet(host.page, [] {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    VembaField::Options name;
    name.hint = QStringLiteral("Your name");
    name.label = QStringLiteral("Name");
    column->addWidget(new VembaField(name));
    VembaField::Options notes;
    notes.hint = QStringLiteral("Anything Vemba should know");
    notes.minLines = 3;
    notes.maxLines = 5;
    column->addWidget(new VembaField(notes));
    column->addWidget(new LinkRow(QStringLiteral("Notifications"), QStringLiteral("Push, e-mail and quiet hours"), [] {}));
    column->addWidget(new LinkRow(QStringLiteral("Privacy"), QString(), [] {}));
    return body;
  });
  shot.clock.advance(600ms);
  shot.save(&host.window, QStringLiteral("page-kit-sheet"));
}

VEMBA_SHOT(meterBarsVault) {
  shot.sheet(
      QStringLiteral("meters-bars-vault"),
      [] {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addWidget(new UnderstandingMeter(37, QStringLiteral("The more I understand, the less you have to explain."),
                                                 QStringLiteral("I understand")));
        column->addWidget(new DeliveringToBar(false, false, std::nullopt, [] {}, [] {}));
        column->addWidget(new DeliveringToBar(
            true, false, PlaceLabel{QStringLiteral("\U0001F3E0"), QStringLiteral("Home"), QStringLiteral("Mitte")}, [] {}, [] {}));
        auto* narrow = new DeliveringToBar(false, true, PlaceLabel{QStringLiteral("\U0001F3E2"), QStringLiteral("Office"), QString()},
                                           [] {}, [] {});
        narrow->setFixedWidth(280);
        column->addWidget(narrow);
        column->addWidget(new KeepInVault(QStringLiteral("amazon.de"), true, [](bool) {}));
        column->addWidget(new VaultLine);
        column->addWidget(new MailSignature(QStringLiteral("Sent by Vemba on behalf of Ana"), true));
        column->addWidget(new MailSignature(QStringLiteral("Plain signature"), false));
        return body;
      },
      400);
}

}  // namespace
}  // namespace vemba
