// The call page in the app's router (430 wide): a live call waiting on the user, a finished call with
// every section, a missed call's note; and the For You page led by a call's open question.

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/widgets/page_kit.h"
#include "core/widgets/pill_button.h"
#include "core/widgets/search_pill.h"
#include "features/calls/data/forward_setup.h"
#include "features/calls/pages/calls_screen.h"
#include "features/calls/pages/place_call_sheet.h"
#include "features/calls/presentation/call_mode.h"
#include "features/calls/presentation/call_result_card.h"
#include "features/calls/presentation/call_row.h"
#include "features/calls/presentation/calls_notifier.h"
#include <QLineEdit>
#include <QTest>
#include "features/calls/pages/call_live_card.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "gallery/gallery.h"
#include "support/calls_backend.h"
#include "support/fake_call_audio.h"
#include "support/fake_clock.h"
#include "support/routed_window.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

// The reply for this one call is registered before the router moves to its page, so the page's
// first request already gets it. The id is taken from the call itself, so route and data cannot
// differ.
void show(test::RoutedWindow& w, gallery::Shot& shot, const Json& call) {
  const QString id = QString::fromStdString(call.value("id", ""));
  w.services.http->on("GET", QStringLiteral("/v1/calls/") + id, Reply::json(call));
  w.router->go(QStringLiteral("/calls/") + id);
  shot.clock.advance(800ms);
}

VEMBA_SHOT(callPages) {
  // Declared outside the blocks so that it outlives each window that takes its override.
  FakeCallAudios audios;
  {
    test::RoutedWindow w(test::Who::signedIn, QSize(430, 900), {audios.override()});
    // A call still going on has no end, summary or duration, so those are null. The name is in
    // lower case with a trailing comma, to show how the page presents an untidy one.
    show(w, shot, CallsBackend::call(QStringLiteral("live"), {{"callerName", "trattoria lume,"}, {"status", "in-progress"},
                                                                {"endedAt", nullptr}, {"summary", nullptr}, {"durationSeconds", nullptr},
                                                                {"hasRecording", false}, {"startedAt", "2025-06-11T07:58:00Z"},
                                                                {"note", "Ask for a table for four on Friday at eight."},
                                                                {"pendingQuestion", "They only have 8:30 on the terrace. Is that fine?"},
                                                                {"conversationId", "c1"}}));
    // Fills in an answer without sending it, so the picture shows the reply field in use while the
    // question is still open.
    if (auto* card = w.window.window.findChild<CallLiveCard*>()) card->field()->setText(QStringLiteral("Yes, 8:30 is fine"));
    shot.clock.advance(300ms);
    shot.save(&w.window.window, QStringLiteral("call-live-waiting"));
  }
  {
    // Much taller than the other windows, so that the sections of a finished call fit in one
    // picture without scrolling. No reply is set for k5 here; the page draws what the window's own
    // back-end gives.
    test::RoutedWindow w(test::Who::signedIn, QSize(430, 1720), {audios.override()});
    w.router->go(QStringLiteral("/calls/k5"));
    shot.clock.advance(800ms);
    shot.save(&w.window.window, QStringLiteral("call-finished"));
  }
  {
    test::RoutedWindow w(test::Who::signedIn, QSize(430, 700), {audios.override()});
    // The empty name leaves only the number to call it by. The duration is 0 although 40 seconds
    // lie between start and end, as nobody answered.
    show(w, shot, CallsBackend::call(QStringLiteral("missed"), {{"callerName", ""}, {"to", "+91 80 4000 1234"}, {"status", "no-answer"},
                                                                  {"summary", nullptr}, {"durationSeconds", 0}, {"hasRecording", false},
                                                                  {"startedAt", "2025-06-10T16:20:00Z"}, {"endedAt", "2025-06-10T16:20:40Z"}}));
    shot.save(&w.window.window, QStringLiteral("call-missed"));
  }
  {
    test::RoutedWindow w(test::Who::signedIn, QSize(430, 900), {audios.override()});
    // The chat is tied to call k5, the same call the finished page shows, so the feed can lead
    // from one to the other.
    Json chats = Json::array({CallsBackend::chat(QStringLiteral("c9"), QStringLiteral("k5"), 1, QStringLiteral("Table at Trattoria Lume"))});
    w.services.http->on("GET", "/v1/conversations", Reply::json(Json{{"items", chats}}));
    // The window is already running when the reply is replaced, so a list read earlier has to be
    // dropped or the page could still show it.
    w.container.invalidate(conversationsProvider);
    w.router->go(QStringLiteral("/feed"));
    shot.clock.advance(1500ms);
    shot.save(&w.window.window, QStringLiteral("foryou-call-question"));
  }
}

// Four outcomes in one list: going on, missed, failed and finished. The starts run from 11 June
// 2025 back to 28 December 2024, so the rows need different forms of date.
Json shotCalls() {
  auto at = [](const char* iso) { return Json(iso); };
  Json items = Json::array();
  items.push_back(CallsBackend::call(QStringLiteral("live"), {{"callerName", "Trattoria Lume"}, {"status", "in-progress"},
                                                              {"endedAt", nullptr}, {"summary", nullptr}, {"durationSeconds", nullptr},
                                                              {"startedAt", at("2025-06-11T07:58:00Z")}}));
  items.push_back(CallsBackend::call(QStringLiteral("missed"), {{"callerName", "velisa, the cook"}, {"status", "no-answer"},
                                                                {"direction", "inbound"}, {"summary", nullptr},
                                                                {"durationSeconds", 0}, {"startedAt", at("2025-06-10T16:20:00Z")}}));
  // With no name the row has to fall back on the number in "to".
  items.push_back(CallsBackend::call(QStringLiteral("failed"), {{"callerName", ""}, {"to", "+91 80 4000 1234"}, {"status", "failed"},
                                                                {"summary", nullptr}, {"durationSeconds", nullptr},
                                                                {"startedAt", at("2025-06-02T11:05:00Z")}}));
  items.push_back(CallsBackend::call(QStringLiteral("done"), {{"callerName", "Dr. Rao's clinic"},
                                                              {"summary", "Moved the appointment to Thursday at 5 pm. They "
                                                                          "asked you to bring the old reports along."},
                                                              {"startedAt", at("2024-12-28T18:40:00Z")}}));
  return Json{{"items", items}};
}

// Both replies are replaced first, then both providers are invalidated, and only then does the
// router open the page. Navigating earlier could draw what the window had loaded before.
void goCalls(test::RoutedWindow& w, gallery::Shot& shot, const Json& list, const Json& setup) {
  w.services.http->on("GET", "/v1/calls", Reply::json(list));
  w.services.http->on("GET", "/v1/calls/inbound/number", Reply::json(setup));
  w.container.invalidate(callsProvider);
  w.container.invalidate(forwardSetupProvider);
  w.router->go(QStringLiteral("/calls"));
  shot.clock.advance(800ms);
}

VEMBA_SHOT(callsList) {
  {
    test::RoutedWindow w(test::Who::signedIn, QSize(430, 980));
    // This setup has a line but no phone, while the next two have a phone but no line, so the page
    // is drawn with either half missing.
    goCalls(w, shot, shotCalls(), Json{{"line", "+91 80 4718 2290"}});
    shot.save(&w.window.window, QStringLiteral("calls-page"));
    // Typed as real key presses, so the search runs as it does for a user. None of the four calls
    // contains the word, which gives the no-match state.
    if (auto* screen = w.window.window.findChild<CallsScreen*>()) QTest::keyClicks(screen->search()->field(), QStringLiteral("plumber"));
    shot.clock.advance(300ms);
    shot.save(&w.window.window, QStringLiteral("calls-no-match"));
  }
  {
    test::RoutedWindow w(test::Who::signedIn, QSize(360, 700));
    // Combines an empty list with the narrowest window, to show that the empty page's text still
    // fits.
    goCalls(w, shot, Json{{"items", Json::array()}}, Json{{"phone", "+919876543210"}});
    shot.save(&w.window.window, QStringLiteral("calls-empty-360"));
  }
  {
    test::RoutedWindow w(test::Who::signedIn, QSize(430, 980));
    goCalls(w, shot, shotCalls(), Json{{"phone", "+919876543210"}});
    // Set before the sheet is opened, so the call pressed below is refused with status 429 and the
    // sheet stays to show the error.
    w.services.http->on("POST", "/v1/calls", Reply::json(Json{{"error", {{"code", "daily_limit"}, {"message", "limit"}}}}, 429));
    if (auto* place = w.window.window.findChild<QAbstractButton*>(QStringLiteral("calls-place"))) place->click();
    shot.clock.advance(800ms);
    // Searched for only after the clock has moved, since the sheet is created by the press above.
    // The fields are filled before the button is pressed, so the refusal is the server's and not a
    // missing entry.
    if (auto* sheet = w.window.window.findChild<PlaceCallSheet*>()) {
      sheet->numberField()->setText(QStringLiteral("98765 43210"));
      sheet->whoField()->setText(QStringLiteral("Velisa, the cook"));
      sheet->noteField()->setText(QStringLiteral("Ask if Saturday dinner at 8 still works"));
      sheet->choose(CallLanguage::kannada);
      sheet->callButton()->click();
    }
    shot.clock.advance(800ms);
    shot.save(&w.window.window, QStringLiteral("place-call-error"));
  }
}

// Each entry pairs the setup reply with at most one press, made once the page has loaded.
VEMBA_SHOT(callSettings) {
  struct Page {
    const char* name;
    Json setup;
    bool help;
    bool turnOn;
  };
  // The entries differ in what the setup lacks: the first has no phone, the last no line, and the
  // middle three have both. Among those, one adds an answered call, one a ring time of 25 before
  // turning on, and one opens the help.
  const Page pages[] = {
      {"call-settings-no-number", Json{{"line", "+91 80 4718 2290"}}, false, false},
      {"call-settings-working",
       Json{{"phone", "+919876543210"}, {"line", "+91 80 4718 2290"}, {"lastAnswered", {{"at", "2025-06-11T07:15:00Z"}, {"caller", "Ravi"}}}},
       false, false},
      {"call-settings-confirm", Json{{"phone", "+919876543210"}, {"line", "+91 80 4718 2290"}, {"ringSeconds", 25}}, false, true},
      {"call-settings-help", Json{{"phone", "+919876543210"}, {"line", "+91 80 4718 2290"}}, true, false},
      {"call-settings-no-line", Json{{"phone", "+919876543210"}}, false, false},
  };
  for (const Page& p : pages) {
    test::RoutedWindow w(test::Who::signedIn, QSize(430, 1250));
    w.services.http->on("GET", "/v1/calls/inbound/number", Reply::json(p.setup));
    // Makes the provider read again after its reply was replaced, so each page shows its own
    // setup.
    w.container.invalidate(forwardSetupProvider);
    w.router->go(QStringLiteral("/calls/settings"));
    shot.clock.advance(800ms);
    // The clock moves even if no button of that name is found, so a page without it is still
    // saved, only unpressed.
    auto click = [&](const char* name) {
      if (auto* b = w.window.window.findChild<QAbstractButton*>(QString::fromLatin1(name))) b->click();
      shot.clock.advance(500ms);
    };
    if (p.turnOn) click("forward-on");
    if (p.help) click("forward-code");
    shot.save(&w.window.window, QString::fromLatin1(p.name));
  }
}

VEMBA_SHOT(callResultCards) {
  // The conversation id c1 ties this call to the first card below. No call has c2, so the second
  // card is drawn without one to show.
  const Json call = CallsBackend::call(QStringLiteral("k9"), {{"conversationId", "c1"}, {"callerName", "Trattoria Lume"},
                                                              {"startedAt", "2025-06-11T07:50:00Z"}});
  test::RoutedWindow w(test::Who::signedIn, QSize(430, 700));
  w.services.http->on("GET", "/v1/calls", Reply::json(Json{{"items", Json::array({call})}}));
  // The call is served both in the list and on its own route, so a card gets the same data
  // whichever it asks for.
  w.services.http->on("GET", "/v1/calls/k9", Reply::json(call));
  w.container.invalidate(callsProvider);
  auto* column = new QWidget(w.window.page);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(16);
  layout->addWidget(new CallResultCard(QStringLiteral("c1"), QStringLiteral("Call with Trattoria Lume"),
                                       QDateTime(QDate(2025, 6, 11), QTime(8, 0), Qt::UTC)));
  layout->addWidget(new CallResultCard(QStringLiteral("c2"), QStringLiteral("Call with Velisa"),
                                       QDateTime(QDate(2025, 6, 11), QTime(8, 0), Qt::UTC)));
  auto* bubbleRow = new QHBoxLayout;
  // The stretch factors 78 and 22 share out the row, so the bubble takes about 78 percent of it:
  // near 304 of the 390 pixels left between the margins.
  bubbleRow->addWidget(new CallQuestionBubble, 78);
  bubbleRow->addStretch(22);
  layout->addLayout(bubbleRow);
  layout->addStretch(1);
  // The router's view fills the same page and would share the space with the cards, so it is
  // hidden. The column is in no layout, hence its size is set by hand.
  w.router->view()->hide();
  column->setGeometry(w.window.page->rect());
  column->show();
  shot.clock.advance(1s);
  shot.save(&w.window.window, QStringLiteral("call-result-cards"));
}

}  // namespace
}  // namespace vemba
