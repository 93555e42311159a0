// The router's frame in both themes: the shell on a wide window, the drawer over it, the error page.

#include <QCoreApplication>

#include "app/routing/app_router.h"
#include "app/routing/route_inputs.h"
#include "app/shell/app_drawer.h"
#include "app/shell/app_shell.h"
#include "app/shell/drawer_account_card.h"
#include "app/shell/drawer_recents.h"
#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "core/design/theme_mode_controller.h"
#include "features/auth/domain/auth_providers.h"
#include "features/settings/presentation/me_provider.h"
#include "features/settings/presentation/offline_message.h"
#include "gallery/gallery.h"
#include "support/fake_auth_service.h"
#include "support/fake_clock.h"
#include "support/overlay_window.h"
#include "support/routed_window.h"

#include <QAbstractButton>

namespace vemba {
namespace {

using namespace std::chrono_literals;

// The banner's account error as the shot gives it.
class FixedAccountError : public ShellAccountErrorNotifier {
public:
  explicit FixedAccountError(std::optional<QString> message) : message_(std::move(message)) {}
  // Returns the message fixed at construction; std::nullopt stands for no account error, which
  // NavWindow uses by default.
  std::optional<QString> build() override { return message_; }

private:
  std::optional<QString> message_;
};

// The uid "u1" and the address match anaLima() and the route session in NavWindow, so the sources
// of the signed-in user agree. A change to one of them belongs in the others too.
std::shared_ptr<FakeAuthService> signedIn() {
  auto auth = std::make_shared<FakeAuthService>();
  auth->session =
      AuthSession{QStringLiteral("u1"), QStringLiteral("ana.lima@example.com"), QStringLiteral("Ana"), std::nullopt};
  return auth;
}

AppUser anaLima() {
  AppUser user;
  user.id = QStringLiteral("u1");
  user.name = QStringLiteral("Ana Lima");
  user.email = QStringLiteral("ana.lima@example.com");
  return user;
}

// A signed-in, onboarded user with a few conversations, in a 900×720 window.
struct NavWindow {
  // The overrides are in place before the container exists, so the router built in the body
  // already finds a signed-in, active and onboarded user. `offline` is captured by copy because
  // the factory can run after this constructor's parameter is gone.
  explicit NavWindow(std::optional<QString> offline = std::nullopt)
      : container({
            routeSessionProvider.overrideWith([](Ref&) {
              AuthSession s;
              s.uid = QStringLiteral("u1");
              return std::optional<AuthSession>(s);
            }),
            routeAccessProvider.overrideWith([](Ref&) {
              return RouteAccess{RouteAccess::State::active, false};
            }),
            routeOnboardedProvider.overrideWith([](Ref&) { return true; }),
            shellAccountNetworkErrorProvider.overrideWith(
                [offline] { return std::make_shared<FixedAccountError>(offline); }),
            authServiceProvider.overrideWithValue(signedIn()),
            meProvider.overrideWithValue(anaLima()),
            drawerRecentsProvider.overrideWith([](Ref&) {
              // The ids run from c0 to c7 in list order, and navShell opens /c/c2, which is
              // therefore the "Electricity bill" row with the working status. Row 0 is waiting and
              // the others are idle. The empty second title puts an untitled conversation in the
              // list.
              DrawerRecents r;
              const char* titles[] = {"Dinner for Friday", "",
                                      "Electricity bill",  "Flight check-in",
                                      "Dentist",           "Birthday present for Ana",
                                      "Weekend in Lisbon", "Car insurance"};
              // The bound is written out, so it has to change together with the titles array.
              for (int i = 0; i < 8; ++i)
                r.items.append({QStringLiteral("c%1").arg(i),
                                QString::fromUtf8(titles[i]),
                                QString(),
                                i == 0   ? RecentConversation::Status::waiting
                                : i == 2 ? RecentConversation::Status::working
                                         : RecentConversation::Status::idle,
                                {}});
              return r;
            }),
        }) {
    // Done in the body because it needs both the window and the finished container.
    router = test::showRouterIn(container, window);
  }
  // The member order matters: the window is built before the container, and destruction runs
  // backwards, so this struct lets go of its router first, then the container, and the window
  // last.
  test::OverlayWindow window{QSize(900, 720)};
  Container container;
  std::shared_ptr<Router> router;
};

// One window passes through six pictures, and each step starts from the state the previous one
// left, so the steps can't be reordered freely. Every save follows a 400 ms step of the shot's
// clock, which gives the route change or animation time to finish.
VEMBA_SHOT(navShell) {
  NavWindow w;
  // The drawer's theme toggle reads the mode, not the palette the gallery applied.
  fireAndLog(w.container.read(themeModeProvider.notifier())->set(shot.dark() ? ThemeMode::dark : ThemeMode::light),
             QStringLiteral("[gallery] theme mode"));
  w.router->go(QStringLiteral("/chats"));
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("nav-shell"));

  // The drawer is opened while /chats is showing and the route changes underneath it, so the
  // picture has the drawer with conversation c2 as the current location.
  w.router->view()->findChild<AppShell*>()->openDrawer();
  w.router->go(QStringLiteral("/c/c2"));
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("nav-drawer"));

  // The account card opened, then asking to delete.
  AppDrawer* drawer = w.router->view()->findChild<AppShell*>()->drawer();
  auto* card = drawer->findChild<DrawerAccountCard*>();
  // This flips the state rather than setting it, so it opens the card only because nothing has
  // expanded it before in this window.
  card->toggleExpanded();
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("nav-drawer-account"));
  // Follows on from the expanded card of the previous picture; the delete question is asked but
  // not answered.
  card->askDelete();
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("nav-drawer-delete"));

  // The same window serves the next two pictures, which are of the page alone, so the drawer is
  // closed before the route changes.
  drawer->close();
  w.router->go(QStringLiteral("/"));
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("nav-home"));

  // A path chosen to have no page, which brings up the router's error page inside the same window.
  w.router->go(QStringLiteral("/nowhere"));
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("nav-error-page"));
}

VEMBA_SHOT(navOffline) {
  // Same user and conversations as navShell; only the account error differs, passed through
  // FixedAccountError to the shell's banner.
  NavWindow w(QStringLiteral("Couldn't reach Vemba. Check your connection and try again."));
  w.router->go(QStringLiteral("/memory"));
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("nav-offline-banner"));
}

}  // namespace
}  // namespace vemba

#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/draft_scroll.h"
#include "core/widgets/drifting_row.h"
#include "core/widgets/fade_in_slide.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vault_components.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"

namespace vemba {
namespace {

VEMBA_SHOT(pageKitSheet) {
  test::OverlayWindow host(QSize(480, 720));
  // The page is shown before the sheet is opened over it.
  host.page->show();
  // The returned task is kept in a local until the shot ends, and its result isn't used. The
  // callback builds the sheet's body without a parent; the fields and rows become children of that
  // body through its layout.
  auto task = showVembaSheet(host.page, [] {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    VembaField::Options name;
    name.hint = QStringLiteral("Your name");
    name.label = QStringLiteral("Name");
    column->addWidget(new VembaField(name));
    // A second form of the same field: a height between three and five lines and no label, where
    // the first has a label and the default line counts.
    VembaField::Options notes;
    notes.hint = QStringLiteral("Anything Vemba should know");
    notes.minLines = 3;
    notes.maxLines = 5;
    column->addWidget(new VembaField(notes));
    column->addWidget(
        new LinkRow(QStringLiteral("Notifications"), QStringLiteral("Push, e-mail and quiet hours"), [] {}));
    // No detail text here, so the two rows show the link row with and without its second text.
    column->addWidget(new LinkRow(QStringLiteral("Privacy"), QString(), [] {}));
    return body;
  });
  shot.clock.advance(600ms);
  shot.save(&host.window, QStringLiteral("page-kit-sheet"));
}

// The callback returns a new widget tree each time it runs and holds no state from outside, so the
// sheet can build it when it needs it.
VEMBA_SHOT(meterBarsVault) {
  shot.sheet(
      QStringLiteral("meters-bars-vault"),
      [] {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addWidget(new UnderstandingMeter(37,
                                                 QStringLiteral("The more I understand, the less you have to explain."),
                                                 QStringLiteral("I understand")));
        // The three bars cover no place at all, a place with emoji, label and area, and a place
        // whose last part is empty. The first two arguments differ in each, so three flag
        // combinations are shown.
        column->addWidget(new DeliveringToBar(
            false, false, std::nullopt, [] {}, [] {}));
        column->addWidget(new DeliveringToBar(
            true, false, PlaceLabel{QStringLiteral("\U0001F3E0"), QStringLiteral("Home"), QStringLiteral("Mitte")},
            [] {}, [] {}));
        auto* narrow = new DeliveringToBar(
            false, true, PlaceLabel{QStringLiteral("\U0001F3E2"), QStringLiteral("Office"), QString()}, [] {}, [] {});
        // Narrower than the 400 given to the sheet, so the column can't stretch this bar and its
        // tight layout is shown beside the full-width ones.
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

VEMBA_SHOT(motionWidgets) {
  shot.sheet(
      QStringLiteral("motion-widgets"),
      [] {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        const QStringList ideas = {QStringLiteral("Book a table"), QStringLiteral("Pay the electricity bill"),
                                   QStringLiteral("Plan Lisbon"), QStringLiteral("Call the dentist")};
        DriftingRow::Options options;
        // The row asks for chips by index and is told there are four, so the indexes stay within
        // `ideas`. The list is captured by copy because the row can call the builder after this
        // function has returned. Each chip is created with the parent the row hands in.
        column->addWidget(new DriftingRow(
            int(ideas.size()),
            [ideas](int index, bool, QWidget* parent) -> QWidget* {
              auto* chip = new ChipPill(ideas[index], false, {}, nullptr, 13, parent);
              return chip;
            },
            options));
        column->addWidget(new FadeInSlide(
            new PaletteText(QStringLiteral("Good morning, Ana"), {dmSans(22, 500), role(&AppPalette::ink)}),
            std::chrono::milliseconds(300), 16));
        // Eight hard lines, blank ones included, and the long paragraphs wrap further at this
        // width, so the text is taller than the 120 given to DraftScroll and there is something to
        // scroll.
        auto* draft = new PaletteText(
            QStringLiteral(
                "Hi Marta,\n\nThanks for the quick reply. Friday works for us; we'll be four people and would love a "
                "table by the window if there is one. Could you also tell me whether the kitchen can do a "
                "gluten-free main? One of us can't have wheat.\n\nIf Friday fills up, Saturday at the same "
                "time would be our second choice.\n\nBest,\nAna"),
            {dmSans(14), role(&AppPalette::ink), 1.45, 0});
        column->addWidget(new DraftScroll(draft, 120));
        return body;
      },
      400);
}

}  // namespace
}  // namespace vemba
