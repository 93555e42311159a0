// Trusted people and places in a 430×900 window: the list, one connection, the form, the hand-off
// sheet and the quiet-hours clock.

#include <QAbstractButton>

#include "core/ui/modal_route.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"
#include "support/routed_window.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// A name that matches no button is skipped without an error, and the clock still moves on. The
// shot that follows would then show the page unchanged, so a renamed button shows up only in the
// picture.
void clickIn(test::RoutedWindow& w, const char* name, FakeClock& clock) {
  if (auto* button = w.window.window.findChild<QAbstractButton*>(QString::fromUtf8(name))) button->click();
  clock.advance(600ms);
}

// One window serves the whole sequence, so an open sheet or changed reply carries over into the
// following steps.
VEMBA_SHOT(connectionsPages) {
  test::RoutedWindow w(test::Who::signedIn, QSize(430, 900));
  w.router->go(QStringLiteral("/connections"));
  shot.clock.advance(600ms);
  shot.save(&w.window.window, QStringLiteral("connections-list"));

  w.router->go(QStringLiteral("/connections/p1"));
  shot.clock.advance(600ms);
  shot.save(&w.window.window, QStringLiteral("connections-detail"));
  clickIn(w, "activity-review-a1", shot.clock);
  shot.save(&w.window.window, QStringLiteral("connections-handoff-sheet"));
  // The sheet is closed through its route and given time to leave, so it does not lie over the
  // page in later shots.
  if (auto* sheet = w.window.window.findChild<QWidget*>(QStringLiteral("handoff-sheet")))
    if (auto* route = ModalRoute::of(sheet)) route->dismiss();
  shot.clock.advance(600ms);

  // A national number: WhatsApp needs its country code first.
  w.services.http->on("GET", "/v1/connections/p1",
                      FakeHttpClient::Reply::json(Json{{"id", "p1"},
                                                       {"name", "Ravona Devi"},
                                                       {"phone", "098450 12345"},
                                                       {"activity", Json::array({Json{{"id", "a1"},
                                                                                      {"kind", "handoff"},
                                                                                      {"summary", "Lunch plan"},
                                                                                      {"request", "Dal tomorrow?"},
                                                                                      {"needsAttention", true},
                                                                                      {"createdAt", "2025-06-11T07:30:00Z"}}})}}));
  // The window is already at p1, so it goes to the list and back to have the detail page opened
  // afresh with the changed reply. No picture is taken of the list here, only a shorter wait.
  w.router->go(QStringLiteral("/connections"));
  shot.clock.advance(300ms);
  w.router->go(QStringLiteral("/connections/p1"));
  shot.clock.advance(600ms);
  clickIn(w, "activity-review-a1", shot.clock);
  shot.save(&w.window.window, QStringLiteral("connections-handoff-country-code"));
  if (auto* sheet = w.window.window.findChild<QWidget*>(QStringLiteral("handoff-sheet")))
    if (auto* route = ModalRoute::of(sheet)) route->dismiss();
  shot.clock.advance(600ms);

  w.router->go(QStringLiteral("/connections/new"));
  shot.clock.advance(600ms);
  shot.save(&w.window.window, QStringLiteral("connections-form-new"));

  w.router->go(QStringLiteral("/connections/p1/edit"));
  shot.clock.advance(600ms);
  shot.save(&w.window.window, QStringLiteral("connections-form-edit"));

  // The picker opens over the edit form reached above, where its button lives. It is the last
  // shot, so nothing has to close it.
  clickIn(w, "connection-quiet-start", shot.clock);
  shot.save(&w.window.window, QStringLiteral("connections-time-picker"));
}

}  // namespace
}  // namespace vemba
