// The call page in the app's router (430 wide): a live call waiting on the user, a finished call with
// every section, a missed call's note; and the For You page led by a call's open question.

#include <QAbstractButton>

#include "core/widgets/page_kit.h"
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

void show(test::RoutedWindow& w, gallery::Shot& shot, const Json& call) {
  const QString id = QString::fromStdString(call.value("id", ""));
  w.services.http->on("GET", QStringLiteral("/v1/calls/") + id, Reply::json(call));
  w.router->go(QStringLiteral("/calls/") + id);
  shot.clock.advance(800ms);
}

VEMBA_SHOT(callPages) {
  FakeCallAudios audios;
  {
    test::RoutedWindow w(test::Who::signedIn, QSize(430, 900), {audios.override()});
    show(w, shot, CallsBackend::call(QStringLiteral("live"), {{"callerName", "trattoria lume,"}, {"status", "in-progress"},
                                                                {"endedAt", nullptr}, {"summary", nullptr}, {"durationSeconds", nullptr},
                                                                {"hasRecording", false}, {"startedAt", "2025-06-11T07:58:00Z"},
                                                                {"note", "Ask for a table for four on Friday at eight."},
                                                                {"pendingQuestion", "They only have 8:30 on the terrace. Is that fine?"},
                                                                {"conversationId", "c1"}}));
    if (auto* card = w.window.window.findChild<CallLiveCard*>()) card->field()->setText(QStringLiteral("Yes, 8:30 is fine"));
    shot.clock.advance(300ms);
    shot.save(&w.window.window, QStringLiteral("call-live-waiting"));
  }
  {
    test::RoutedWindow w(test::Who::signedIn, QSize(430, 1720), {audios.override()});
    w.router->go(QStringLiteral("/calls/k5"));
    shot.clock.advance(800ms);
    shot.save(&w.window.window, QStringLiteral("call-finished"));
  }
  {
    test::RoutedWindow w(test::Who::signedIn, QSize(430, 700), {audios.override()});
    show(w, shot, CallsBackend::call(QStringLiteral("missed"), {{"callerName", ""}, {"to", "+91 80 4000 1234"}, {"status", "no-answer"},
                                                                  {"summary", nullptr}, {"durationSeconds", 0}, {"hasRecording", false},
                                                                  {"startedAt", "2025-06-10T16:20:00Z"}, {"endedAt", "2025-06-10T16:20:40Z"}}));
    shot.save(&w.window.window, QStringLiteral("call-missed"));
  }
  {
    test::RoutedWindow w(test::Who::signedIn, QSize(430, 900), {audios.override()});
    Json chats = Json::array({CallsBackend::chat(QStringLiteral("c9"), QStringLiteral("k5"), 1, QStringLiteral("Table at Trattoria Lume"))});
    w.services.http->on("GET", "/v1/conversations", Reply::json(Json{{"items", chats}}));
    w.container.invalidate(conversationsProvider);
    w.router->go(QStringLiteral("/feed"));
    shot.clock.advance(1500ms);
    shot.save(&w.window.window, QStringLiteral("foryou-call-question"));
  }
}

}  // namespace
}  // namespace vemba
