// The connected-apps pages: connectors, an app page with the Gmail switches and accounts, the account
// sheet and payment options, in a 480×960 window.

#include <QVBoxLayout>

#include "core/async/fire_and_log.h"
#include "features/apps/presentation/app_detail_screen.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/apps/presentation/apps_screen.h"
#include "features/apps/presentation/wallet_screen.h"
#include "features/apps/presentation/widgets/accounts_section.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"
#include "support/overlay_window.h"
#include "support/signed_in_container.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

// The constructor below takes the Link entry by its index, 5, as the reply for that app's own
// route, so a new app must be added after it or the index changed.
Json shotApps() {
  return Json{{"items",
               {{{"slug", "gmail"},
                 {"name", "Gmail"},
                 {"connected", true},
                 {"accounts", {{{"id", "a1"}, {"address", "ana@example.com"}}, {{"id", "a2"}, {"address", "ana@work.example"}, {"group", "work"}}}}},
                {{"slug", "googlecalendar"}, {"name", "Google Calendar"}, {"connected", true}},
                {{"slug", "slack"}, {"name", "Slack"}, {"connected", false}},
                {{"slug", "notion"}, {"name", "Notion"}, {"connected", false}},
                {{"slug", "github"}, {"name", "GitHub"}, {"connected", true}},
                {{"slug", "link"}, {"name", "Link"}, {"connected", true}, {"account", "ana@example.com"}}}},
              {"waitlisted", {"whoop"}}};
}

// Uses the same two account ids and addresses as the Gmail entry above. The second account, index
// 1, is the one the sheet shot opens: its group is not yet confirmed, and its calendar falls back
// to account a1.
Json shotAccounts() {
  return Json{{"items",
               {{{"id", "a1"}, {"provider", "google"}, {"address", "ana@example.com"}, {"apps", {"gmail", "googlecalendar"}}},
                {{"id", "a2"},
                 {"provider", "google"},
                 {"address", "ana@work.example"},
                 {"group", "work"},
                 {"groupConfirmed", false},
                 {"apps", {"gmail"}},
                 {"fallbacks", {{{"app", "googlecalendar"}, {"use", "a1"}}}}}}}};
}

struct AppsShotWindow {
  // The replies are in place before a screen is built, since building one may start its requests.
  // The container is attached to the window so that widgets inside can find it.
  AppsShotWindow()
      : container(services.overrides({multiAccountOnProvider.overrideWith([](Ref&) { return true; })})) {
    services.http->on("GET", "/v1/apps", Reply::json(shotApps()));
    services.http->on("GET", "/v1/accounts", Reply::json(shotAccounts()));
    services.http->on("GET", "/v1/inbox/controls", Reply::json(Json{{"transactional", true}, {"threads", true}}));
    services.http->on("GET", "/v1/apps/link", Reply::json(shotApps()["items"][5]));
    container.attachTo(&window.window);
  }
  // Call it once per window: a widget takes only one layout, and this puts one on the page. It
  // returns the screen with its own type, so the caller can go on using it.
  template <class S>
  S* show(S* screen) {
    auto* layout = new QVBoxLayout(window.page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    screen->show();
    window.page->show();
    return screen;
  }
  // The order counts: the container is built from the services' overrides, so it must come after
  // them, and it is destroyed first.
  test::SignedInServices services;
  test::OverlayWindow window{QSize(480, 960)};
  Container container;
};

VEMBA_SHOT(appsConnectors) {
  AppsShotWindow w;
  w.show(new AppsScreen(w.container, nullptr));
  // Screens are built before the clock moves; these 400 ms let the replies arrive and the page
  // settle before the picture is taken.
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("apps-connectors"));
}

VEMBA_SHOT(appsGmailPage) {
  AppsShotWindow w;
  w.show(new AppDetailScreen(w.container, QStringLiteral("gmail")));
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("apps-gmail-page"));
}

// Notion is listed as not connected, so this shows the page of an app still to be linked, against
// the connected Gmail one above.
VEMBA_SHOT(appsNotionPage) {
  AppsShotWindow w;
  w.show(new AppDetailScreen(w.container, QStringLiteral("notion")));
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("apps-notion-page"));
}

VEMBA_SHOT(appsAccountSheet) {
  AppsShotWindow w;
  auto* page = w.show(new AppDetailScreen(w.container, QStringLiteral("gmail")));
  shot.clock.advance(400ms);
  Account account = Account::fromJson(shotAccounts()["items"][1]);
  // The sheet's result comes only when it closes, so it is not waited for. The page settles first,
  // then 600 ms let the sheet finish opening over it.
  fireAndLog(showAccountSheet(page, w.container, account), QStringLiteral("gallery sheet"));
  shot.clock.advance(600ms);
  shot.save(&w.window.window, QStringLiteral("apps-account-sheet"));
}

VEMBA_SHOT(appsWallet) {
  AppsShotWindow w;
  w.show(new WalletScreen(w.container));
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("apps-wallet"));
}

}  // namespace
}  // namespace vemba
