/*
 * Draws the home page in five states, one shot for each, all through homeShot(). The state first
 * decides what the fake services answer, then what is done to the open page, and last how much
 * virtual time passes before the picture. Services, container and window are made anew on each
 * call, so no state carries over between shots or themes.
 */
#include "features/calls/presentation/call_mode.h"
#include "features/conversations/presentation/new_chat_notifier.h"
#include "features/home/presentation/new_chat_view.h"
#include "core/async/fire_and_log.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"
#include "support/home_services.h"
#include "support/overlay_window.h"

namespace vemba {
namespace {

// idle is the plain page. firstRun differs from it only in the data served, while starting, failed
// and callMode act on the page once it is open.
enum class HomeLook { firstRun, idle, starting, failed, callMode };

Json homeDeck() {
  using S = test::HomeServices;
  const Json cards = Json::array(
      {S::card("trip", {{"title", "Your Rome trip is in 9 days"}, {"body", "Flights booked. Hotel still needs a card on file."},
                        {"actions", Json::array({{{"id", "finish"}, {"label", "Finish booking"}, {"style", "primary"}}})}}),
       S::card("inbox", {{"title", "3 replies are ready"}, {"body", "Drafted answers to Priya, the landlord and the school."}}),
       S::card("spend", {{"title", "You spent less on food"}, {"body", "Down 18% on last month."}})});
  const Json pills = Json::array(
      {{{"id", "p1"}, {"label", "Plan my weekend"}, {"icon", "calendar"}, {"action", {{"type", "chat"}, {"text", "Plan my weekend"}}}},
       {{"id", "p2"}, {"label", "Drafted replies"}, {"kind", "drafts"}, {"icon", "mail"}, {"action", {{"type", "open"}, {"screen", "drafts"}}}},
       {{"id", "p3"}, {"label", "Track my refunds"}, {"icon", "refund"}, {"action", {{"type", "chat"}, {"text", "Track my refunds"}}}}});
  return Json{{"cards", cards}, {"pills", pills}};
}

void homeShot(gallery::Shot& shot, HomeLook look, const QString& name) {
  test::HomeServices services;
  services.apps = Json::array({test::HomeServices::app("gmail", look != HomeLook::firstRun)});
  if (look != HomeLook::firstRun) services.deck = homeDeck();
  services.announcement = Json{{"id", "a1"}, {"label", "What's new"}, {"message", "What's new?"},
                               {"iconUrl", "https://cdn.test/a.png"}, {"tapped", false}};
  // A reply that never comes holds the start in progress for the picture, while status 400 makes
  // it fail.
  services.http->on("POST", "/v1/chat",
                    look == HomeLook::failed ? FakeHttpClient::Reply::status(400) : FakeHttpClient::Reply::never());
  services.script();
  Container container(services.overrides());
  // Declared after the container, so the window is destroyed first, while the container its view
  // uses still exists.
  test::OverlayWindow host(QSize(420, 860));
  container.attachTo(&host.window);
  host.page->show();
  auto* view = new NewChatView(container, nullptr, host.page);
  view->setGeometry(host.page->rect());
  view->show();
  shot.clock.advance(std::chrono::milliseconds(200));
  if (look == HomeLook::callMode) container.read(callModeProvider(std::nullopt).notifier())->toggle();
  // The start is not waited for, as in the `starting` state it would not finish. The clock below
  // moves it on instead.
  if (look == HomeLook::starting || look == HomeLook::failed)
    fireAndLog(container.read(newChatProvider.notifier())->start(QStringLiteral("Plan a weekend in Rome for two")),
               QStringLiteral("home shot start"));
  // The failed state gets 2000 ms instead of 400, so its picture is taken 2200 ms after the page
  // opened, the others 600 ms after.
  shot.clock.advance(std::chrono::milliseconds(look == HomeLook::failed ? 2000 : 400));
  shot.save(&host.window, name);
  if (look == HomeLook::idle) shot.saveAccessibility(&host.window, name);
}

}  // namespace

VEMBA_SHOT(homeFirstRun) { homeShot(shot, HomeLook::firstRun, QStringLiteral("home-first-run")); }
VEMBA_SHOT(homeIdle) { homeShot(shot, HomeLook::idle, QStringLiteral("home-idle")); }
VEMBA_SHOT(homeStarting) { homeShot(shot, HomeLook::starting, QStringLiteral("home-starting")); }
VEMBA_SHOT(homeStartFailed) { homeShot(shot, HomeLook::failed, QStringLiteral("home-start-failed")); }
VEMBA_SHOT(homeCallMode) { homeShot(shot, HomeLook::callMode, QStringLiteral("home-call-mode")); }

}  // namespace vemba
