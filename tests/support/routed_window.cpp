/*
 * Puts the app's router into a test window and feeds it from canned HTTP replies, so that tests
 * can open pages with believable content. Constructing a RoutedWindow scripts the fake client,
 * turns the chosen Who into provider overrides, builds the container from them and then places the
 * router's view on the window's page. The records point at one another by id: the call k5 and the
 * routine r1 both lead to conversation c1, and r1 also names connection p1. The window, its page
 * and the router's view have no layout between them here, so their sizes are kept in step by hand.
 */
#include "support/routed_window.h"

#include "app/routing/app_router.h"
#include "app/routing/route_inputs.h"
#include "app/wiring/live_wiring.h"
#include "core/utils/json_helpers.h"
#include "support/know_you_backend.h"

namespace vemba::test {
namespace {

using Reply = FakeHttpClient::Reply;

// Serves both as a list entry and as the single-conversation reply, so c1 reads the same in either
// place. The last message and the time are the same for each conversation, so sorting by updatedAt
// cannot tell them apart.
Json conversation(const char* id, const char* title, const char* status) {
  return Json{{"id", id},
              {"title", title},
              {"status", status},
              {"lastMessage", "Found three places by the river."},
              {"updatedAt", iso(QDateTime(QDate(2025, 6, 11), QTime(9, 0), Qt::UTC)).toStdString()}};
}

}  // namespace

// `minute` counts from 08:00 UTC on 11 June 2025, so 3 gives 08:03; it has to stay within 0 to 59,
// or QTime is invalid and the timestamp with it. Messages belong to c1 whatever their id.
Json said(const char* id, const char* role, const char* text, int minute) {
  return Json{{"id", id},
              {"conversationId", "c1"},
              {"role", role},
              {"text", text},
              {"createdAt", iso(QDateTime(QDate(2025, 6, 11), QTime(8, minute), Qt::UTC)).toStdString()}};
}

// Ids are unique only within one kind of record: "m1" is a mail, a chat message and a memory, and
// "w1" is both a chat key and a saved password. The times written out here are fixed around 10 and
// 11 June 2025 and do not follow the system clock.
void scriptBusyBackend(FakeHttpClient& http) {
  // An email with held-back images, a thread before it and attachments.
  http.on("GET", "/v1/mail/m1",
          Reply::json(Json{{"mail",
                            {{"id", "m1"},
                             {"threadId", "m0"},
                             {"mailbox", "ana@example.com"},
                             {"from", "\"Ravi Menon\" <ravi@example.org>"},
                             {"to", "Ana <ana@example.com>"},
                             {"subject", "Flat viewing on Saturday"},
                             {"html", "<p>Hi Ana, the viewing is at 11.</p>"},
                             {"remoteImages", 1},
                             {"at", "2025-06-10T16:20:00Z"},
                             {"files", Json::array({Json{{"id", "f1"}, {"name", "floor-plan.pdf"},
                                                         {"mime", "application/pdf"}, {"size", 182'000}}})}}}}));
  // One conversation for each of three statuses; c3 has an empty title as well, the case where a
  // list has no name to show.
  http.on("GET", "/v1/conversations",
          Reply::json(Json{{"items", Json::array({conversation("c1", "Dinner on Friday", "waiting"),
                                                  conversation("c2", "Electricity bill", "working"),
                                                  conversation("c3", "", "idle")})}}));
  http.on("GET", "/v1/conversations/c1", Reply::json(conversation("c1", "Dinner on Friday", "waiting")));
  // A card message has no text of its own: said() fills the common fields and the card object is
  // added to the result afterwards.
  Json question = said("k1", "card", "", 3);
  question["card"] = Json{{"kind", "approval"},
                          {"status", "pending"},
                          {"title", "Book Trattoria Lume for 4 at 8 pm?"},
                          {"detail", "Friday, table on the terrace"}};
  // Newest first: minutes 3, 2 and 1, so the pending card is the latest entry. Keep that order
  // when adding a message.
  http.on("GET", "/v1/conversations/c1/messages",
          Reply::json(Json{
              {"items", Json::array({question,
                                     said("m2", "assistant", "I found three quiet **Italian** places by the river.", 2),
                                     said("m1", "user", "Find us a table for four on Friday.", 1)})}}));
  http.on("GET", "/v1/me/notifications",
          Reply::json(Json{{"needsYou", true}, {"done", true}, {"updates", false}, {"forYou", true}}));
  http.on("GET", "/v1/invite", Reply::json(Json{{"code", "AB12CD"}, {"url", "https://vemba.app/j/AB12CD"}}));
  // The first card fills every section (facts, two actions, a source), while the second has only
  // id, title and body, which covers a card whose optional fields are absent.
  http.on("GET", "/v1/foryou",
          Reply::json(Json{{"cards", Json::array({{{"id", "f1"},
                                                   {"title", "Pay the electricity bill before Friday"},
                                                   {"status", "needs_you"},
                                                   {"category", "inbox"},
                                                   {"body", "€84.20 is due to Stadtwerke on Friday."},
                                                   {"facts", Json::array({{{"label", "Due"}, {"value", "Friday"}}})},
                                                   {"actions", Json::array({{{"id", "pay"}, {"label", "Pay now"}, {"style", "primary"}},
                                                                            {{"id", "later"}, {"label", "Remind me"}, {"style", "snooze"}}})},
                                                   {"sources", Json::array({{{"publisher", "Stadtwerke"}, {"url", "https://example.com/bill"}}})}},
                                                  {{"id", "f2"}, {"title", "Anna's birthday is in two weeks"}, {"body", "Book the table?"}}})}}));
  const Json ravona{{"id", "p1"},
                    {"name", "Ravona Devi"},
                    {"phone", "+91 98450 12345"},
                    {"category", "Household Staff"},
                    {"role", "Cook"},
                    {"instructions", "No peanuts in anything."},
                    {"activeRoutines", 1},
                    {"lastActivity", {{"summary", "Asked about the grocery list"}}},
                    {"lastContactedAt", "2025-06-10T09:00:00Z"}};
  // The counterpart to the first connection: a business, disconnected, with no role, instructions
  // or last activity.
  const Json studio{{"id", "p2"},       {"name", "Core Pilates Studio"}, {"kind", "business"},
                    {"phone", "+91 80 4000 1234"}, {"category", "Fitness & Wellness"}, {"disconnected", true}};
  http.on("GET", "/v1/connections", Reply::json(Json{{"categories", Json::array()}, {"items", Json::array({ravona, studio})}}));
  // A copy, so that the activity and routines added below appear in the reply for p1 and not in
  // its list entry.
  Json detail = ravona;
  detail["activity"] = Json::array(
      {Json{{"id", "a1"}, {"kind", "handoff"}, {"summary", "Drafted a message about tomorrow's lunch."},
            {"request", "Hi Ravona, could you make dal tomorrow?"}, {"needsAttention", true},
            {"createdAt", "2025-06-11T07:30:00Z"}},
       Json{{"id", "a2"}, {"kind", "request"}, {"summary", "Asked Vemba to order onions."}, {"conversationId", "c1"},
            {"createdAt", "2025-06-10T18:00:00Z"}}});
  // The same routine as r1 under /v1/routines; its name and schedule are written out in both
  // places and have to be changed together.
  detail["routines"] = Json::array({Json{{"id", "r1"}, {"name", "Meal plan with Ravona"}, {"schedule", "0 8 * * *"}}});
  http.on("GET", "/v1/connections/p1", Reply::json(detail));
  // Shared by the link's picked chats and the chat list, so both show the same selected chat. The
  // counts in the link reply are typed by hand: selectedChats 1 stands for this one, newChats 1
  // for the group served under /link/new.
  const Json mum{{"chatKey", "w1"}, {"name", "Mum"}, {"kind", "contact"}, {"number", "919812345678"}, {"selected", true}};
  const Json flat{{"chatKey", "w2"}, {"name", "Flat 4B neighbours"}, {"kind", "group"}, {"memberCount", 38}};
  http.on("GET", "/v1/me/whatsapp/link",
          Reply::json(Json{{"status", "connected"}, {"phone", "+91 98123 45678"}, {"linkedAt", "2025-06-01T09:00:00Z"},
                           {"selectedChats", 1}, {"picked", Json::array({mum})}, {"newChats", 1}}));
  http.on("GET", "/v1/me/whatsapp/link/chats",
          Reply::json(Json{{"items", Json::array({mum, {{"chatKey", "w3"}, {"name", "Dr Mehta's clinic"}, {"kind", "contact"},
                                                        {"number", "918040001234"}, {"label", "business"}}})}}));
  http.on("GET", "/v1/me/whatsapp/link/new", Reply::json(Json{{"items", Json::array({flat})}}));
  // What Vemba knows of the user, and the day of 11 June 2025.
  http.on("GET", "/v1/me/profile",
          Reply::json(Json{{"summary", "You eat vegetarian, fly aisle and like your coffee strong."}, {"understanding", 62}}));
  http.on("GET", "/v1/me/world", Reply::json(KnowYouBackend::usualWorld()));
  http.on("GET", "/v1/daymap", Reply::json(KnowYouBackend::mixedDay(QDate(2025, 6, 11))));
  // The settings lists, one or two records each.
  auto items = [](Json list) { return Reply::json(Json{{"items", std::move(list)}}); };
  http.on("GET", "/v1/memories",
          items(Json::array({Json{{"id", "m1"}, {"text", "Prefers aisle seats"}, {"createdAt", "2025-06-10T09:00:00Z"}}})));
  // nextRunAt agrees with the schedule: "0 8 * * *" is daily at 08:00, and the first such time
  // after the morning of 11 June is 12 June at 08:00 (here in UTC).
  http.on("GET", "/v1/routines",
          items(Json::array({Json{{"id", "r1"}, {"name", "Meal plan with Ravona"}, {"instruction", "Plan tomorrow's meals with Ravona"},
                                  {"schedule", "0 8 * * *"}, {"connectionId", "p1"}, {"conversationId", "c1"},
                                  {"nextRunAt", "2025-06-12T08:00:00Z"}, {"createdAt", "2025-06-01T08:00:00Z"}}})));
  http.on("GET", "/v1/rules",
          items(Json::array({Json{{"id", "u1"}, {"action", "Pay bills under €50"}, {"decision", "allow"}},
                             Json{{"id", "u2"}, {"action", "Email someone new"}, {"decision", "ask"}}})));
  http.on("GET", "/v1/passwords",
          items(Json::array({Json{{"id", "w1"}, {"site", "myntra.com"}, {"username", "ana@example.com"}, {"store", "1password"},
                                  {"note", "The family account"}}})));
  http.on("GET", "/v1/browser/sessions",
          Reply::json(Json{{"enabled", true},
                           {"items", Json::array({Json{{"id", "s1"}, {"site", "swiggy.com"}, {"store", "local"},
                                                       {"savedAt", "2025-06-09T19:30:00Z"}}})}}));
  // A finished call with everything its page shows.
  const Json options = Json::array({"Yes", "No"});
  // The figures agree with each other: 07:40:00 to 07:41:35 is 95 seconds, and the transcript
  // offsets 0, 6 and 11 rise within that. One open question offers options and the other has none,
  // so both forms of answer are covered.
  const Json call{{"id", "k5"},
                  {"direction", "outbound"},
                  {"to", "+91 98450 12345"},
                  {"callerName", "Trattoria Lume"},
                  {"note", "Ask for a table for four on Friday at eight, on the terrace if they can."},
                  {"status", "completed"},
                  {"summary", "They hold a terrace table for four on Friday at 8 pm under Ana."},
                  {"durationSeconds", 95},
                  {"hasRecording", true},
                  {"conversationId", "c1"},
                  {"startedAt", "2025-06-11T07:40:00Z"},
                  {"endedAt", "2025-06-11T07:41:35Z"},
                  {"transcript", Json::array({{{"role", "assistant"}, {"text", "Hello, I'm calling for Ana about a table."}, {"at", 0}},
                                              {{"role", "user"}, {"text", "Sure, for how many and when?"}, {"at", 6}},
                                              {{"role", "assistant"}, {"text", "Four people, Friday at eight, on the terrace."}, {"at", 11}}})},
                  {"questions", Json::array({{{"id", "k5-q1"}, {"open", true}, {"options", options},
                                              {"question", "They ask for a deposit of €20. Pay it?"}},
                                             {{"id", "k5-q2"}, {"open", true}, {"question", "Anything to tell them about allergies?"}}})}};
  http.on("GET", "/v1/calls", Reply::json(Json{{"items", Json::array({call})}}));
  http.on("GET", "/v1/calls/k5", Reply::json(call));
}

// The container is attached to the window before routerProvider is read, so the attachment is
// already in place if that read creates the router.
std::shared_ptr<Router> showRouterIn(Container& container, OverlayWindow& window) {
  container.attachTo(&window.window);
  std::shared_ptr<Router> router = container.read(routerProvider);
  RouterView* view = router->view();
  // The page becomes the view's parent and so deletes it along with itself. Changing the parent
  // hides a widget, which is why show() comes after it.
  view->setParent(window.page);
  view->setGeometry(window.page->rect());
  view->show();
  window.page->show();
  return router;
}

// Members are initialised in the order of their declaration, not of this list, and overrides()
// uses services, so services must be declared before container. Only signedOut starts the services
// without a user; the others run as "u1".
RoutedWindow::RoutedWindow(Who who, QSize size, std::vector<Override> extra, std::function<void(FakeHttpClient&)> script)
    : services(who == Who::signedOut ? std::nullopt : std::optional<QString>(QStringLiteral("u1"))),
      window(size),
      container(overrides(who, std::move(extra), script)) {
  router = showRouterIn(container, window);
}

// This body runs before any member is destroyed, which is what keeps the container alive here.
// Only direct children are listed because deleting one also deletes its descendants; a recursive
// list would hold pointers to widgets already gone.
RoutedWindow::~RoutedWindow() {
  // The pages and overlays go while the container they read still stands.
  for (QWidget* child : window.window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
  // Cleared so that nothing later in the teardown follows a pointer to a deleted page.
  window.page = nullptr;
}

// Runs while the container is still being initialised, so it may touch services but neither
// container nor router. The test's own script comes after the standard replies, and its overrides
// go between the live wiring and the three route providers.
std::vector<Override> RoutedWindow::overrides(Who who, std::vector<Override> added,
                                              const std::function<void(FakeHttpClient&)>& script) {
  scriptBusyBackend(*services.http);
  if (script) script(*services.http);
  std::vector<Override> extra = liveWiringOverrides();
  for (Override& o : added) extra.push_back(std::move(o));
  // `who` is captured by value because the provider calls this lambda after the function has
  // returned. The uid matches the user the services were given.
  extra.push_back(routeSessionProvider.overrideWith([who](Ref&) {
    if (who == Who::signedOut) return std::optional<AuthSession>();
    AuthSession s;
    s.uid = QStringLiteral("u1");
    s.email = QStringLiteral("ana@example.com");
    return std::optional<AuthSession>(s);
  }));
  // Each special user differs from an ordinary one in a single provider: signedOut has no session
  // but active access, waitlisted has a session but no active access, and newUser has both and
  // only lacks onboarding.
  extra.push_back(routeAccessProvider.overrideWith([who](Ref&) {
    return RouteAccess{who == Who::waitlisted ? RouteAccess::State::waitlisted : RouteAccess::State::active, false};
  }));
  extra.push_back(routeOnboardedProvider.overrideWith([who](Ref&) { return who != Who::newUser; }));
  return services.overrides(std::move(extra));
}

// Works from the outside in, since each size is read from the rect set just before it; in another
// order the view would take the page's old size.
void RoutedWindow::resize(QSize size) {
  window.window.resize(size);
  window.page->setGeometry(window.window.rect());
  router->view()->setGeometry(window.page->rect());
}

}  // namespace vemba::test
