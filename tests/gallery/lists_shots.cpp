// The conversations and intents pages in the app's shell, with a realistic list, empty and failed.

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "app/routing/app_router.h"
#include "app/routing/route_inputs.h"
#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "core/utils/json_helpers.h"
#include "features/auth/domain/auth_providers.h"
#include "features/conversations/presentation/conversation_actions.h"
#include "features/conversations/presentation/conversation_links.h"
#include "features/conversations/presentation/conversations_screen.h"
#include "features/settings/presentation/offline_message.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/fixed_token_provider.h"
#include "support/overlay_window.h"
#include "support/routed_window.h"
#include "support/settable_account_error.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

// Builds the reply to the conversation list request. Times are counted back from `now`, so the
// ages shown stay the same whatever the clock's date.
Json sampleList(const QDateTime& now) {
  // A null activity, category or emoji means the conversation has none. The other text fields go
  // straight into the reply and must not be null.
  struct Row {
    const char* id;
    const char* title;
    const char* status;
    const char* kind;
    const char* last;
    const char* activity;
    const char* category;
    const char* emoji;
    int needsYou;
    int minutesAgo;
  };
  // Newest first, from 4 minutes to 9 days old, with the odd cases spread out: c1 alone needs the
  // user, c2 alone has an activity, c3 alone lacks a category and c5 alone has an emoji.
  const Row rows[] = {
      {"c1", "Japan trip in April", "waiting", "chat",
       "I found three ryokan in Kyoto under your budget. Which one should I hold?", nullptr, "travel", nullptr, 2, 4},
      {"c2", "Electricity bill", "working", "chat", "Your bill for March is ready.", "Paying through your saved card",
       "bills", nullptr, 0, 18},
      {"c3", "", "idle", "chat", "Sure, here's a **short list** of gift ideas for Ana.", nullptr, nullptr, nullptr, 0,
       95},
      {"c4", "Morning briefing", "idle", "routine", "Sunny, 21°. Two meetings today; the first at 10:00.", nullptr,
       "schedule", nullptr, 0, 60 * 20},
      {"c5", "Dad's 75th birthday", "idle", "chat", "The restaurant confirmed the private room for 14 guests.", nullptr,
       "celebration", "🎂", 0, 60 * 30},
      {"c6", "Dentist appointment", "idle", "chat", "Booked for Tuesday at 9:00 with Dr Rao.", nullptr, "health",
       nullptr, 0, 60 * 50},
      {"c7", "Weekly groceries", "idle", "chat", "Your order arrives Saturday between 8 and 10.", nullptr, "groceries",
       nullptr, 0, 60 * 24 * 4},
      {"c8", "Car insurance renewal", "idle", "chat", "Three quotes are in; the cheapest is 12% below last year.",
       nullptr, "finance", nullptr, 0, 60 * 24 * 9},
  };
  Json items = Json::array();
  for (const Row& r : rows) {
    // minutesAgo becomes seconds here: c4 has 60 * 20 = 1200 minutes, so it is dated 72,000
    // seconds, or 20 hours, before now.
    Json c{{"id", r.id},
           {"title", r.title},
           {"status", r.status},
           {"kind", r.kind},
           {"lastMessage", r.last},
           {"needsYou", r.needsYou},
           {"updatedAt", iso(now.addSecs(-60 * r.minutesAgo)).toStdString()}};
    // Optional keys are added only when set, so the reply leaves them out instead of carrying an
    // empty value.
    if (r.activity) c["activity"] = r.activity;
    if (r.category) c["category"] = r.category;
    if (r.emoji) c["emoji"] = r.emoji;
    items.push_back(c);
  }
  return Json{{"items", items}};
}

// A signed-in user in the app's shell, the conversation list served by `reply`.
struct ListsWindow {
  ListsWindow(FakeClock& clock, Reply reply)
      : container({
            routeSessionProvider.overrideWith([](Ref&) {
              // The user id "u1" is given three times, here and in the two uid overrides below.
              // Keep them alike when changing the user.
              AuthSession s;
              s.uid = QStringLiteral("u1");
              return std::optional<AuthSession>(s);
            }),
            routeAccessProvider.overrideWith([](Ref&) {
              return RouteAccess{RouteAccess::State::active, false};
            }),
            routeOnboardedProvider.overrideWith([](Ref&) { return true; }),
            SettableAccountError::none(),
            httpClientProvider.overrideWithValue(std::static_pointer_cast<HttpClient>(http)),
            authTokenProvider.overrideWithValue(
                std::static_pointer_cast<AuthTokenProvider>(std::make_shared<FixedTokenProvider>())),
            apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
            conversationsUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); }),
            currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); }),
        }) {
    (void)clock;
    // The reply is set before the router is shown, so a page that loads its list at once already
    // finds it.
    http->on("GET", "/v1/conversations", std::move(reply));
    router = test::showRouterIn(container, window);
  }
  // Must stay above `container`, whose overrides take this client while the container is being
  // built.
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  test::OverlayWindow window{QSize(900, 760)};
  Container container;
  std::shared_ptr<Router> router;
};

void show(ListsWindow& w, gallery::Shot& shot, const char* location, const char* name) {
  w.router->go(QString::fromLatin1(location));
  shot.clock.advance(600ms);
  shot.save(&w.window.window, QString::fromLatin1(name));
}

}  // namespace

// One window serves the whole sequence, so each step puts back what it changed: the search is
// cleared and the dialog cancelled before the next page is opened.
VEMBA_SHOT(listsScreens) {
  ListsWindow w(shot.clock, Reply::json(sampleList(shot.clock.now())));
  show(w, shot, "/chats", "lists-conversations");
  show(w, shot, "/intents", "lists-intents");
  if (auto* search = w.window.window.findChild<QLineEdit*>(QStringLiteral("intents-search"))) {
    search->setText(QStringLiteral("flights to Oslo"));
    // setText() does not emit textEdited, which Qt keeps for typing by the user, so the signal is
    // sent by hand here and again after clear().
    emit search->textEdited(search->text());
    shot.clock.advance(100ms);
    shot.save(&w.window.window, QStringLiteral("lists-intents-no-match"));
    search->clear();
    emit search->textEdited(QString());
  }

  // The actions menu of a tile, then the question before a delete.
  show(w, shot, "/chats", "lists-conversations");
  // Taken after the return to /chats, so the menu opens over the conversations page and not over
  // the intents page shown before it.
  QWidget* page = w.router->currentPage();
  // Only the id and title are filled in, and they match row c1 of the sample list.
  Conversation sample;
  sample.id = QStringLiteral("c1");
  sample.title = QStringLiteral("Japan trip in April");
  auto actions = showConversationActions(page, sample, {}, page->mapToGlobal(QPoint(200, 200)));
  shot.clock.advance(100ms);
  // A popup menu is a top-level window of its own, so it is looked for among the application's
  // windows and saved by itself. The visibility check passes over menus that are not open.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* menu = qobject_cast<QMenu*>(top);
    if (!menu || !menu->isVisible()) continue;
    shot.save(menu, QStringLiteral("lists-conversation-menu"));
    QAction* remove = menu->findChild<QAction*>(QStringLiteral("conversation-delete"));
    // The menu is closed before its action runs, so the question appears without it. trigger()
    // works on an action whose menu is hidden.
    menu->hide();
    if (remove) remove->trigger();
  }
  shot.clock.advance(400ms);
  shot.save(&w.window.window, QStringLiteral("lists-delete-confirm"));
  // Cancelling closes the question without deleting anything. findChildren() also returns hidden
  // buttons, so only those on show are clicked.
  for (auto* cancel : w.window.window.findChildren<QPushButton*>(QStringLiteral("dialog-cancel")))
    if (cancel->isVisible()) cancel->click();
  shot.clock.advance(400ms);
  show(w, shot, "/intents/new?outcome=Plan+Dad%27s+75th+birthday", "lists-new-intent");
}

// The two cases need a window each, because the list reply is fixed when a ListsWindow is built.
VEMBA_SHOT(listsEmptyAndFailed) {
  ListsWindow empty(shot.clock, Reply::json(Json{{"items", Json::array()}}));
  show(empty, shot, "/chats", "lists-conversations-empty");
  show(empty, shot, "/intents", "lists-intents-empty");
  ListsWindow failed(shot.clock, Reply::fail(TransportErrorKind::connectionRefused));
  failed.router->go(QStringLiteral("/chats"));
  // The failed page gets 30 s of virtual time where show() gives 600 ms, so that the error has
  // settled before the picture. It costs no real waiting.
  shot.clock.advance(30s);
  shot.save(&failed.window.window, QStringLiteral("lists-conversations-error"));
}

}  // namespace vemba
