// Home as the day moves: the suggestion row with the meetings and drafts pills (one focused by the
// keyboard), a meeting card that starts while it is shown, and the composer filled by a For You action.

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>

#include "core/utils/json_helpers.h"
#include "features/apps/presentation/foryou_connect.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "features/foryou/presentation/home/home_foryou_stack.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/routed_window.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

// Mail and calendar connected, two invites waiting, and a deck of a meeting about to start, a reply draft
// and a card whose action writes a message.
void scriptLiveHome(FakeHttpClient& http, const QDateTime& now, bool composeFirst) {
  http.on("GET", "/v1/apps",
          Reply::json(Json{{"items", {Json{{"slug", "gmail"}, {"name", "Gmail"}, {"connected", true}},
                                      Json{{"slug", "googlecalendar"}, {"name", "Google Calendar"}, {"connected", true}}}}}));
  http.on("GET", "/v1/foryou/invites", Reply::json(Json{{"meetings", 2}}));
  const Json meeting{{"id", "m"},
                     {"kind", "meetings"},
                     {"title", "Design review with Priya"},
                     {"body", "Third floor, room Banyan. A cab takes 25 minutes from home."},
                     {"startsAt", iso(now.addSecs(90).toUTC()).toStdString()},
                     {"actions", {Json{{"id", "snooze"}, {"label", "Snooze"}, {"style", "primary"}},
                                  Json{{"id", "join"}, {"label", "Join"}, {"style", "link"}, {"url", "https://meet.example.com/x"}}}}};
  const Json draft{{"id", "d"},
                   {"kind", "reply_drafts"},
                   {"title", "Reply to Ravi about Saturday"},
                   {"body", "Saturday works. Shall we meet at the flat at eleven?"}};
  const Json compose{{"id", "k1"},
                     {"title", "Dinner on Friday"},
                     {"body", "Your usual place has a table at eight."},
                     {"actions", {Json{{"id", "w"}, {"label", "Write it"}, {"style", "primary"}, {"compose", "Book a table for two"}}}}};
  http.on("GET", "/v1/foryou",
          Reply::json(Json{{"cards", composeFirst ? Json{compose, meeting, draft} : Json{meeting, draft, compose}}}));
  http.on("POST", "/v1/foryou/seen", Reply::json(Json::object()));
}

std::unique_ptr<test::RoutedWindow> liveHome(gallery::Shot& shot, bool composeFirst = false) {
  const QDateTime now = shot.clock.now();
  // Home asks for the invites once the calendar is among the connected apps, as start-up wires it.
  std::vector<Override> wiring;
  wiring.push_back(appsForYouConnectedOverride());
  auto w = std::make_unique<test::RoutedWindow>(test::Who::signedIn, QSize(430, 800), std::move(wiring),
                                                [now, composeFirst](FakeHttpClient& http) { scriptLiveHome(http, now, composeFirst); });
  w->router->go(QStringLiteral("/"));
  shot.clock.advance(2s);
  // The deck holds its front card while the pictures are taken.
  if (auto* stack = w->window.window.findChild<HomeForYouStack*>()) stack->touch();
  return w;
}

}  // namespace

VEMBA_SHOT(homeLiveDay) {
  auto w = liveHome(shot);
  shot.save(&w->window.window, QStringLiteral("home-live-meeting"));
  shot.saveAccessibility(&w->window.window, QStringLiteral("home-live-meeting"));

  shot.clock.advance(ForYouClock::kTick * 4);
  shot.save(&w->window.window, QStringLiteral("home-live-in-progress"));

  // The meetings pill, reached by Tab as the user reaches it.
  QApplication::setActiveWindow(&w->window.window);
  for (int i = 0; i < 40; ++i) {
    QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : &w->window.window;
    if (at->accessibleName() == u"Accept/decline meetings") break;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(at, &tab);
    shot.clock.advance(50ms);
  }
  shot.clock.advance(600ms);
  QCoreApplication::processEvents();
  shot.save(&w->window.window, QStringLiteral("home-live-pill-focus"));

  // The meeting opened full: its chip leads with the calendar, maps and taxi marks.
  w->router->go(QStringLiteral("/feed"));
  shot.clock.advance(1s);
  shot.save(&w->window.window, QStringLiteral("home-live-cab-card"));
}

VEMBA_SHOT(homeLivePrefill) {
  auto w = liveHome(shot, true);
  w->router->go(QStringLiteral("/feed"));
  shot.clock.advance(1s);
  if (auto* write = w->window.window.findChild<QAbstractButton*>(QStringLiteral("foryou-action-k1-w"))) write->click();
  shot.clock.advance(1s);
  shot.save(&w->window.window, QStringLiteral("home-live-prefilled"));
}

}  // namespace vemba
