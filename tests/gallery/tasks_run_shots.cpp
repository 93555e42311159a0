// The browser run on screen: the run card in each state, the live page empty, live, with a human check
// and with a takeover, home's live card, and the workspace row above a thread's composer.

#include <QAbstractButton>
#include <QImage>
#include <QPainter>

#include "core/async/fire_and_log.h"
#include "core/navigation/app_routes.h"
#include "features/tasks/data/browser_task_notifier.h"
#include "features/tasks/run/live_task_card.h"
#include "features/workspace/presentation/workspace_progress_row.h"
#include "gallery/gallery.h"
#include "support/fake_clock.h"
#include "support/image_bytes.h"
#include "support/overlay_window.h"
#include "support/routed_window.h"
#include "support/sign_in_backend.h"
#include "support/workspace_backend.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

// A page of a booking site, drawn: what a frame of the assistant's browser shows.
QByteArray pagePicture() {
  // Draws a tall 1200×1600 page and encodes it as JPEG, so a frame can be served without an image
  // file. The font is set in pixels, not points, so the text keeps its size whatever the screen's
  // density.
  QImage image(1200, 1600, QImage::Format_RGB32);
  image.fill(QColor("#fafafa"));
  QPainter p(&image);
  p.fillRect(0, 0, 1200, 140, QColor("#d84f4f"));
  p.setPen(Qt::white);
  QFont font;
  font.setPixelSize(56);
  p.setFont(font);
  p.drawText(QRect(40, 0, 1100, 140), Qt::AlignVCenter, QStringLiteral("Trattoria Lume · Reserve"));
  p.setPen(QColor("#333"));
  // Six rows of 180 px, one every 220 px: row 0 starts at y 200 and row 5 at 1300, ending at 1480
  // inside the page. Minutes are i × 10 padded to two digits, so row 0 reads 8:00 and row 2, the
  // highlighted one, 8:20, the time that LivePage's narration names.
  for (int i = 0; i < 6; ++i) {
    p.fillRect(40, 200 + i * 220, 1120, 180, QColor(i == 2 ? "#ffe7c2" : "#eeeeee"));
    p.drawText(QRect(80, 200 + i * 220, 1000, 180), Qt::AlignVCenter, QStringLiteral("Friday 8:%1 pm · 4 people").arg(i * 10, 2, 10, QChar('0')));
  }
  p.end();
  return test::imageBytes(image, "JPEG", 80);
}

VEMBA_SHOT(liveTaskCards) {
  // No overrides are needed: what the card shows is handed to it through LiveTaskCardInputs.
  Container container;
  PaymentRequest pay;
  pay.total = QStringLiteral("₹1,240");
  pay.site = QStringLiteral("Swiggy");
  // One row for each run state. A null headline or ending leaves that input at its default, which
  // is not the same as passing an empty text.
  struct Look {
    const char* name;
    BrowseState state;
    const char* headline;
    const char* ending;
    bool payment;
  };
  const std::vector<Look> looks{
      {"run-card-working", BrowseState::working, "Choosing a table for four on Friday at 8 pm", nullptr, false},
      {"run-card-waiting", BrowseState::waiting, "Which of these two times works for you?", nullptr, false},
      {"run-card-stopping", BrowseState::stopping, "Choosing a table", nullptr, false},
      {"run-card-done-payment", BrowseState::done, nullptr, "Stopped at the payment page (₹1,240). Paying is yours to do.",
       true},
      {"run-card-failed", BrowseState::failed, nullptr, "The booking page would not load after three tries.", false},
  };
  for (const Look& look : looks) {
    // The builder makes a new card at each call from `look` and `pay` and keeps nothing in
    // between, so it can be called again for the same sheet.
    shot.sheet(QString::fromLatin1(look.name), [&] {
      auto* card = new LiveTaskCard(container, [] {}, [] {}, {});
      LiveTaskCardInputs in;
      in.state = look.state;
      in.goal = QStringLiteral("Book a quiet table for four at Trattoria Lume on Friday evening");
      if (look.headline) in.headline = QString::fromUtf8(look.headline);
      if (look.ending) in.ending = QString::fromUtf8(look.ending);
      in.host = QStringLiteral("opentable.com");
      // The elapsed time is 95 s while startedAt below lies 120 s back. The two differ by 25 s, so
      // the picture tells which one the card counts from.
      in.elapsed = 95s;
      in.taskId = QStringLiteral("t1");
      in.startedAt = shot.clock.now().addSecs(-120);
      if (look.payment) in.payment = pay;
      card->show(in);
      return card;
    }, 400);
  }
}

// The live page of "c9" in the app's router, with a task whose step has a frame.
struct LivePage {
  // Sets up the answers first and navigates afterwards, because pages ask for their data when they
  // open. The thread is opened with go() and the live page pushed over it, so the live page has a
  // thread beneath it. With `frame` false the task has no steps, which gives the empty page.
  LivePage(gallery::Shot& shot, const Json& items, bool frame = true) : shot(shot) {
    Json task{{"id", "task-1"}, {"conversationId", "c9"}, {"goal", "Book a table"}, {"status", "running"},
              {"createdAt", "2025-06-11T08:01:00Z"}, {"elapsedMs", 95000}};
    QList<Json> steps;
    if (frame)
      steps << Json{{"step", 1}, {"url", "https://www.opentable.com/r/lume"}, {"frameId", "f-1"},
                    {"narration", "Picking Friday at 8:20 pm for four"}};
    tasks.putTask(QStringLiteral("c9"), task, steps);
    tasks.serveOn(*w.services.http);
    w.services.http->on("GET", "/v1/conversations/c9",
                        Reply::json(Json{{"id", "c9"}, {"title", "Table"}, {"status", "working"},
                                         {"updatedAt", "2025-06-11T09:00:00Z"}}));
    w.services.http->on("GET", "/v1/conversations/c9/messages", Reply::json(Json{{"items", items}}));
    // The wildcard answers for any frame id with the same picture; the step above names "f-1".
    w.services.http->on("GET", "/v1/browser/frames/*", Reply::text(200, pagePicture(), "image/jpeg"));
    w.router->go(AppRoutes::thread(QStringLiteral("c9")));
    shot.clock.advance(1s);
    // The push is not awaited, since its result may come only when the page closes; fireAndLog
    // takes it over and the constructor goes on.
    fireAndLog(w.router->push(AppRoutes::browser(QStringLiteral("c9"))), QStringLiteral("gallery push"));
    shot.clock.advance(100ms);
    // Asks for the task again now that the live page is up. The 3 s that follow leave time for the
    // task and then for its frame, which can be fetched only once the step naming it is known.
    w.container.read(browserTaskProvider(QStringLiteral("c9")).notifier())->refreshSoon(true);
    shot.clock.advance(3s);
  }
  void save(const char* name) { shot.save(&w.window.window, QString::fromLatin1(name)); }
  // Members are destroyed in reverse order, so the window goes first, while the backend that
  // served it still exists. Keep `w` after `tasks`.
  gallery::Shot& shot;
  SignInBackend tasks;
  test::RoutedWindow w{test::Who::signedIn, QSize(430, 900)};
};

// Makes a pending card message for "c9". Its taskId is the id of the task that LivePage registers,
// so card and run belong together; the human check and the takeover differ only in kind, message
// id and picture name.
Json cardOf(const char* id, const char* kind, int minute) {
  Json m = test::said(id, "card", "", minute);
  m["conversationId"] = "c9";
  m["card"] = Json{{"kind", kind}, {"status", "pending"}, {"title", "Your turn"}, {"taskId", "task-1"}};
  return m;
}

VEMBA_SHOT(liveBrowserPage) {
  // Each LivePage below is a temporary that is gone at the end of its statement, so the four
  // windows never exist together and no state passes from one shot to the next.
  const Json asked = test::said("m1", "user", "Book a table at Trattoria Lume on Friday", 1);
  { LivePage(shot, Json::array({asked}), false).save("live-browser-empty"); }
  { LivePage(shot, Json::array({asked})).save("live-browser-live"); }
  { LivePage(shot, Json::array({cardOf("h1", "human_check", 5), asked})).save("live-browser-human-check"); }
  { LivePage(shot, Json::array({cardOf("t1", "takeover", 5), asked})).save("live-browser-takeover"); }
}

// An intent's handled tab, reached by the run card's pay pill: the card over the pending payment card.
VEMBA_SHOT(intentHandledRun) {
  SignInBackend tasks;
  // Taller than the 900 px of the other routed windows, to give the run card and the payment card
  // room one above the other.
  test::RoutedWindow w(test::Who::signedIn, QSize(430, 1100));
  tasks.putTask(QStringLiteral("c9"),
                Json{{"id", "task-1"}, {"conversationId", "c9"}, {"goal", "Book a table"}, {"status", "running"},
                     {"createdAt", "2025-06-11T08:01:00Z"}, {"elapsedMs", 95000}},
                {Json{{"step", 1}, {"url", "https://www.opentable.com/r/lume"}, {"frameId", "f-1"},
                      {"narration", "Waiting on the deposit for the table"}}});
  tasks.serveOn(*w.services.http);
  Json asked = test::said("m1", "user", "Book a table at Trattoria Lume on Friday", 1);
  asked["conversationId"] = "c9";
  Json payment = test::said("p1", "card", "", 4);
  payment["conversationId"] = "c9";
  payment["card"] = Json{{"kind", "payment"}, {"status", "pending"}, {"title", "Pay the table's deposit"},
                         {"payment", {{"total", "₹500"}, {"site", "Trattoria Lume"}}}};
  w.services.http->on("GET", "/v1/conversations/c9",
                      Reply::json(Json{{"id", "c9"}, {"title", "Friday dinner"}, {"status", "working"},
                                       {"updatedAt", "2025-06-11T09:00:00Z"}}));
  w.services.http->on("GET", "/v1/conversations/c9/messages", Reply::json(Json{{"items", Json::array({asked, payment})}}));
  w.services.http->on("GET", "/v1/browser/frames/*", Reply::text(200, pagePicture(), "image/jpeg"));
  w.router->go(AppRoutes::intent(QStringLiteral("c9")));
  shot.clock.advance(1s);
  // The pay pill can be found only when the run card is on the page, so the task is refreshed and
  // given 2 s before the search below.
  w.container.read(browserTaskProvider(QStringLiteral("c9")).notifier())->refreshSoon(true);
  shot.clock.advance(2s);
  // If the card or its pill is missing, nothing is clicked and the shot still gets saved, showing
  // whichever tab is open. A wrong tab in the picture therefore points here.
  if (auto* card = w.window.window.findChild<LiveTaskCard*>())
    if (auto* pay = card->findChild<QAbstractButton*>(QStringLiteral("live-task-pay-now"))) pay->click();
  shot.clock.advance(3s);
  shot.save(&w.window.window, QStringLiteral("intent-handled-run"));
}

VEMBA_SHOT(homeLiveCard) {
  SignInBackend tasks;
  test::RoutedWindow w(test::Who::signedIn, QSize(430, 900));
  Json task{{"id", "task-1"}, {"conversationId", "c2"}, {"goal", "Pay the electricity bill"}, {"status", "running"},
            {"createdAt", "2025-06-11T07:00:00Z"}, {"elapsedMs", 40000}};
  // The task hangs on "c2", and the message route below answers for the same id with an empty
  // list. The two ids must stay equal.
  tasks.putTask(QStringLiteral("c2"), task,
                {Json{{"step", 1}, {"url", "https://www.bescom.co.in/pay"}, {"frameId", "f-1"}, {"action", "navigate"},
                      {"narration", "Opening the bill for account 4471"}}});
  tasks.serveOn(*w.services.http);
  w.services.http->on("GET", "/v1/browser/frames/*", Reply::text(200, pagePicture(), "image/jpeg"));
  w.services.http->on("GET", "/v1/conversations/c2/messages", Reply::json(Json{{"items", Json::array()}}));
  w.router->go(QStringLiteral("/"));
  // Home gets no refreshSoon() call, unlike the live page: these 4 s are all the time it has to
  // learn of the task, fetch the frame and draw the card.
  shot.clock.advance(4s);
  shot.save(&w.window.window, QStringLiteral("home-live-card"));
}

VEMBA_SHOT(workspaceRow) {
  auto http = std::make_shared<FakeHttpClient>();
  WorkspaceBackend backend;
  // The row finds its task by conversation: "c1" here has to match the id given to
  // WorkspaceProgressRow below.
  backend.putTask(Json{{"id", "w1"}, {"conversationId", "c1"}, {"status", "running"}, {"goal", "Draft the report"},
                       {"startedAt", "2025-06-11T08:00:00Z"}, {"steps", 3},
                       {"narration", "Summing the June invoices into one sheet"}});
  backend.serveOn(*http);
  // Built after the backend has put its routes on `http`, and before the window, so that the row
  // in the window is destroyed before its container.
  Container container(gallery::serviceOverrides(http));
  test::OverlayWindow window(QSize(430, 140));
  auto* row = new WorkspaceProgressRow(container, QStringLiteral("c1"));
  gallery::fillPage(window.page, row);
  shot.clock.advance(1s);
  shot.save(&window.window, QStringLiteral("workspace-row"));
}

}  // namespace
}  // namespace vemba
