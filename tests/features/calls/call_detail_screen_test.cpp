/*
 * Runs the call detail page inside the app's router and checks what it shows and does for
 * finished, running, missed and failed calls. A test scripts the fake back-end, moves the router
 * to a call, and then presses buttons or pushes call.updated events. The results are read from the
 * widgets by object name, from the request log, from the toast and from the router's location.
 * Time is a fake clock that the helpers advance after each action, so replies and page changes
 * have settled before the next check.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include "core/network/app_event.h"
#include "core/network/app_event_dispatcher.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/error_view.h"
#include "core/widgets/loading_view.h"
#include "core/widgets/page_kit.h"
#include "core/widgets/vemba_toast.h"
#include "features/calls/pages/call_detail_screen.h"
#include "features/calls/pages/call_live_card.h"
#include "features/calls/pages/call_needs_answer.h"
#include "features/calls/presentation/call_views.h"
#include "features/calls/presentation/recording_player.h"
#include "features/composer/presentation/thread_composer.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "features/home/presentation/home_providers.h"
#include "support/calls_backend.h"
#include "support/fake_call_audio.h"
#include "support/fake_clock.h"
#include "support/routed_window.h"
#include "support/widget_texts.h"
#include "calls_fixture.h"

namespace vemba::calls_test {
namespace {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;
using test::RoutedWindow;
using test::Who;

// The call pages in the app's own router over the busy back-end, whose finished call "k5" has every
// section; other calls are scripted per test.
class CallPageTest : public ::testing::Test {
protected:
  // Motion is reduced before the window is made, so its pages are built without long animations.
  // The two home overrides give empty values, which keeps the home page from bringing in content
  // of its own.
  CallPageTest() {
    Motion::setReduceMotion(true);
    w = std::make_unique<RoutedWindow>(
        Who::signedIn, QSize(430, 1600),
        std::vector<Override>{homeForYouTurnProvider.overrideWithValue(std::optional<Duration>()),
                              forYouCardsProvider.overrideWith([](Ref&) { return std::optional<QList<ForYouCard>>(); }),
                              audios.override()});
    // The player test looks for these 4000 bytes again in the fake audio log.
    http().on("GET", "/v1/calls/k5/recording", Reply::text(200, QByteArray(4000, 'm'), "audio/mpeg"));
  }
  // The order matters: the toast goes while its window still exists, the window goes next, and the
  // global motion setting is put back last so that later tests do not inherit it.
  ~CallPageTest() override {
    VembaToast::hide();
    w.reset();
    Motion::setReduceMotion(false);
  }

  // The route is built from the call's own id, so serving the same id again changes what the next
  // fetch of that call returns.
  void serve(const Json& call) {
    http().on("GET", QStringLiteral("/v1/calls/") + QString::fromStdString(call.value("id", "")), Reply::json(call));
  }
  // The second on the fake clock covers the change of page and a fetch that answers without a
  // delay.
  void go(const QString& location) {
    w->router->go(location);
    clock.advance(1s);
  }
  CallDetailScreen* screen() { return w->window.window.findChild<CallDetailScreen*>(); }
  template <class T = QWidget>
  T* find(const QString& name) {
    CallDetailScreen* s = screen();
    return s ? s->findChild<T*>(name) : nullptr;
  }
  // Shown on the page (not merely made).
  bool shows(const QString& name) {
    QWidget* widget = find(name);
    return widget && widget->isVisibleTo(screen());
  }
  // An ASSERT inside a helper leaves the helper and not the test, so after a failed click the test
  // runs on and may report follow-up failures.
  void click(const QString& name) {
    auto* button = find<QAbstractButton>(name);
    ASSERT_TRUE(button) << name.toStdString();
    ASSERT_TRUE(button->isEnabled()) << name.toStdString();
    button->click();
    clock.advance(500ms);
  }
  void answerDialog(bool yes) {
    // The dialog is looked up from the window because find() searches inside the call page alone.
    auto* button = w->window.window.findChild<QAbstractButton*>(yes ? "dialog-action" : "dialog-cancel");
    ASSERT_TRUE(button);
    button->click();
    clock.advance(1s);
  }
  // The toast's words are read from its accessible name, and no toast gives an empty text.
  QString toast() {
    QWidget* shown = VembaToast::current();
    return shown ? shown->accessibleName() : QString();
  }
  // Writes each tag as its label, with "+" for an active tag and "!" for one that marks a failure,
  // so a single list comparison covers words, order and state.
  QStringList tags() {
    QStringList out;
    for (CallTag* tag : find("call-tags")->findChildren<CallTag*>())
      out << tag->label() + (tag->active() ? "+" : "") + (tag->failure() ? "!" : "");
    return out;
  }
  // Sends the call the way a live update would arrive, through the app's event dispatcher, and not
  // by setting page state directly.
  void push(const Json& call) {
    AppEventDispatcher dispatcher(w->container);
    dispatcher.dispatch(AppEvent::fromJson(Json{{"seq", 1}, {"type", "call.updated"}, {"data", call}}));
    clock.advance(1s);
  }
  FakeHttpClient& http() { return *w->services.http; }

  FakeClock clock;
  FakeCallAudios audios;
  // Declared last and so destroyed first, which lets the clock and the audio log outlive the
  // window that uses them.
  std::unique_ptr<RoutedWindow> w;
};

// Uses the fixture's call with every section present, so a missing or misplaced part shows up
// here.
TEST_F(CallPageTest, AFinishedCallShowsEverySectionInOrder) {
  go("/calls/k5");
  ASSERT_TRUE(screen());
  ASSERT_TRUE(find("call-title")) << test::widgetTexts(screen()).join('|').toStdString();
  EXPECT_EQ(find<PaletteText>("call-title")->text(), QStringLiteral("Trattoria Lume"));
  EXPECT_EQ(find<PaletteText>("call-meta")->text(), QStringLiteral("+91 98450 12345 · Today, 9:40 · 1:35"));
  EXPECT_EQ(tags(), (QStringList{"Important+", "Call ended", "Called by Vemba"}));
  EXPECT_FALSE(find("call-live"));
  // Top to bottom, as the page reads.
  const char* order[] = {"call-header", "call-tags", "call-summary", "call-needs-answer", "call-note", "recording-player",
                         "call-transcript", "call-delete"};
  // Starts below zero so that a header at y = 0 still passes. Each later part has to begin
  // strictly lower than the one before it.
  int last = -1;
  for (const char* name : order) {
    QWidget* part = find(QString::fromLatin1(name));
    ASSERT_TRUE(part && part->isVisibleTo(screen())) << name;
    // Positions are mapped to the page, since a part's own y counts from its direct parent and
    // could not be compared.
    const int y = part->mapTo(screen(), QPoint(0, 0)).y();
    EXPECT_GT(y, last) << name;
    last = y;
  }
  EXPECT_TRUE(test::showsText(find("call-summary"), "They hold a terrace table for four on Friday at 8 pm under Ana."));
  EXPECT_TRUE(test::showsText(screen(), "WHAT VEMBA WAS ASKED"));
  EXPECT_TRUE(test::showsText(screen(), "RECORDING"));
  const QStringList turns = test::widgetTexts(find("call-transcript"));
  EXPECT_TRUE(turns.contains("Vemba (AI) · 0:00"));
  EXPECT_TRUE(turns.contains("Trattoria Lume · 0:06"));
  EXPECT_TRUE(turns.contains("Vemba (AI) · 0:11"));
  EXPECT_TRUE(shows("call-delete-recording"));
  EXPECT_FALSE(shows("call-waiting-note"));
  // 95 seconds is the same length that the meta line writes as 1:35.
  EXPECT_EQ(find<RecordingPlayer>("recording-player")->seconds(), 95);

  // The pill floats at the foot of the page and opens the call's chat.
  CallComposer* pill = screen()->chatPill();
  ASSERT_TRUE(pill->isVisible());
  // Qt's bottom() is the last row inside the widget, hence the + 1. The pill then ends 12 px above
  // the foot of the page.
  EXPECT_EQ(pill->geometry().bottom() + 1, screen()->height() - 12);
  EXPECT_EQ(pill->objectName(), QStringLiteral("call-open-chat"));
  pill->click();
  clock.advance(1s);
  EXPECT_EQ(w->router->location(), QStringLiteral("/c/c1"));
}

TEST_F(CallPageTest, TheSectionsFollowTheCallsShape) {
  struct Case {
    const char* what;
    Json extra;
    QStringList tags;
    const char* meta;
    const char* note;  // the waiting note, or none
    bool recording;
  };
  // The waiting note depends on status, summary and transcript together. A completed call with
  // neither promises them soon, while a missed or failed one says that nobody talked. A summary of
  // blanks counts as none, as the failed case shows. A duration of 0 or null drops the last part
  // of the meta line, and an inbound call leaves out the number.
  const Case cases[] = {
      {"completed, nothing said yet", {{"summary", ""}, {"transcript", nullptr}, {"hasRecording", false}},
       {"Important+", "Call ended", "Called by Vemba"}, "+91 98450 12345 · 2 May, 11:05 · 1:35",
       "The summary and transcript will show up here in a moment.", false},
      {"missed", {{"status", "no-answer"}, {"summary", nullptr}, {"durationSeconds", 0}, {"hasRecording", false}},
       {"Important+", "Didn't pick up", "Called by Vemba"}, "+91 98450 12345 · 2 May, 11:05",
       "Nobody talked on this call, so there is no transcript.", false},
      {"failed", {{"status", "failed"}, {"summary", "  "}, {"transcript", Json::array()}},
       {"Important+", "Couldn't connect!", "Called by Vemba"}, "+91 98450 12345 · 2 May, 11:05 · 1:35",
       "Nobody talked on this call, so there is no transcript.", true},
      {"a summary without a transcript", {}, {"Important+", "Call ended", "Called by Vemba"},
       "+91 98450 12345 · 2 May, 11:05 · 1:35", nullptr, true},
      {"inbound: no number", {{"direction", "inbound"}, {"durationSeconds", nullptr}},
       {"Important+", "Call ended", "Answered by Vemba"}, "2 May, 11:05", nullptr, true},
      {"running", {{"status", "ringing"}, {"endedAt", nullptr}, {"summary", nullptr}}, {"Ringing…+", "Called by Vemba"},
       "+91 98450 12345 · 2 May, 11:05 · 1:35", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share the id x1, so the route is replaced before the page is opened again.
    serve(CallsBackend::call(QStringLiteral("x1"), c.extra));
    go("/calls/x1");
    ASSERT_TRUE(screen());
    EXPECT_EQ(tags(), c.tags);
    EXPECT_EQ(find<PaletteText>("call-meta")->text(), QString::fromUtf8(c.meta));
    auto* note = find<PaletteText>("call-waiting-note");
    // A missing note widget reads as an empty text, so a case without a note passes whether the
    // widget is absent or blank.
    EXPECT_EQ(note ? note->text() : QString(), c.note ? QString::fromUtf8(c.note) : QString());
    EXPECT_EQ(shows("recording-player"), c.recording);
    // The "Important+" tag marks the finished cases in this table. The ringing one lacks it and
    // has to show the live card in place of the delete button.
    const bool finished = c.tags.contains("Important+");
    EXPECT_EQ(shows("call-delete"), finished);
    // The ringing call has a recording but is not finished, so it shows the player without a
    // button to delete the recording.
    EXPECT_EQ(shows("call-delete-recording"), finished && c.recording) << "only with a recording";
    EXPECT_EQ(shows("call-live"), !finished);
    EXPECT_FALSE(shows("call-summary") && c.note);
    // Leaves the page so that the next case opens it anew. Going to the same address again would
    // not be a change of location.
    go("/chats");
  }
}

TEST_F(CallPageTest, TheLiveCardTakesAnAnswerAndStaysWhileTheCallChanges) {
  const Json live = CallsBackend::call(QStringLiteral("x2"), {{"status", "in-progress"}, {"endedAt", nullptr}, {"summary", nullptr},
                                                              {"pendingQuestion", "Window seat or terrace?"}});
  serve(live);
  http().on("POST", "/v1/calls/x2/answer", Reply::json({{"error", {{"code", "not_waiting"}}}}, 409));
  go("/calls/x2");
  // The pointer is kept to prove later that an update reuses this very card. A rebuilt card would
  // lose the words being typed.
  auto* card = find<CallLiveCard>("call-live");
  ASSERT_TRUE(card);
  EXPECT_TRUE(test::showsText(card, "Vemba is on the call"));
  EXPECT_EQ(find<PaletteText>("call-pending-question")->text(), QStringLiteral("Window seat or terrace?"));
  card->field()->setText(QStringLiteral("   "));
  clock.flush();
  EXPECT_FALSE(find<QAbstractButton>("call-answer-send")->isEnabled()) << "blanks say nothing";
  card->field()->setText(QStringLiteral("The terrace, please"));
  clock.flush();

  // A push while the user types keeps the card and the words.
  Json renamed = live;
  renamed["callerName"] = "Lume";
  // The only change is the caller's name, so the title has to follow while the card, its field and
  // the typed text stay as they are.
  push(renamed);
  EXPECT_EQ(find<CallLiveCard>("call-live"), card);
  EXPECT_EQ(card->field()->text(), QStringLiteral("The terrace, please"));
  EXPECT_EQ(find<PaletteText>("call-title")->text(), QStringLiteral("Lume"));

  // The server answers 409 with not_waiting. That becomes a toast of its own, and the text stays
  // so the user does not have to type it again.
  click("call-answer-send");
  EXPECT_EQ(toast(), QStringLiteral("Vemba is no longer waiting on that."));
  EXPECT_EQ(card->field()->text(), QStringLiteral("The terrace, please")) << "kept after a failure";
  // The second reply is the same call without its question, so a successful send empties the field
  // and removes the question while the live card remains.
  Json answered = live;
  answered["pendingQuestion"] = nullptr;
  http().on("POST", "/v1/calls/x2/answer", Reply::json(answered));
  click("call-answer-send");
  EXPECT_EQ(bodyOf(http().requestsTo("POST", "/v1/calls/x2/answer").last()), (Json{{"text", "The terrace, please"}}));
  EXPECT_EQ(card->field()->text(), QString());
  EXPECT_FALSE(shows("call-pending-question"));

  // The end of the call replaces the card by the finished call's parts.
  Json ended = CallsBackend::call(QStringLiteral("x2"), {{"summary", nullptr}});
  // The route changes along with the push, so a fetch made after the event cannot bring the
  // running call back.
  serve(ended);
  push(ended);
  // The card has been replaced at this point, so the parts are looked up by name and the old
  // pointer is no longer used.
  EXPECT_FALSE(find("call-live"));
  EXPECT_TRUE(shows("call-delete"));
}

TEST_F(CallPageTest, OpenQuestionsAreAnsweredByChipOrComposer) {
  http().on("POST", "/v1/cards/k5-q1", Reply::json(Json{{"message", {{"id", "k5-q1"}}}}));
  // The two replies are given out in turn: the first skip fails after 500 ms, the second one
  // succeeds.
  http().on("POST", "/v1/cards/k5-q2", {Reply::status(500).delay(500ms), Reply::json(Json{{"message", {{"id", "k5-q2"}}}})});
  go("/calls/k5");
  auto* needs = find<CallNeedsAnswer>("call-needs-answer");
  ASSERT_TRUE(needs);
  EXPECT_TRUE(test::showsText(needs, "NEEDS YOUR ANSWER"));
  ASSERT_TRUE(find("call-needs-0") && find("call-needs-1"));
  // Of the two open questions the first has options to press, so the typed answer belongs to the
  // second.
  EXPECT_EQ(needs->typedQuestion(), QStringLiteral("k5-q2")) << "the first without options";
  ASSERT_TRUE(needs->findChild<ThreadComposer*>("k5-q2"));
  // Pressing a question that has options must not move the composer to it.
  click("call-needs-0");
  EXPECT_EQ(needs->typedQuestion(), QStringLiteral("k5-q2")) << "a question with options takes no typed answer";

  // A chip answers at once, and the chat opens.
  click("call-option-0");
  clock.advance(1s);
  ASSERT_EQ(http().requestsTo("POST", "/v1/cards/k5-q1").size(), 1);
  // The chip's label is sent as the answer, under the fixed choice "answer".
  EXPECT_EQ(bodyOf(http().requestsTo("POST", "/v1/cards/k5-q1")[0]), (Json{{"choice", "answer"}, {"answer", "Yes"}}));
  EXPECT_EQ(w->router->location(), QStringLiteral("/c/c1"));
  w->router->pop();
  clock.advance(1s);
  // Looked up again after coming back from the chat, because the section may have been rebuilt.
  // The answered question is gone and k5-q2 is left alone.
  needs = find<CallNeedsAnswer>("call-needs-answer");
  ASSERT_EQ(needs->shown().size(), 1);
  EXPECT_EQ(needs->shown()[0].id, QStringLiteral("k5-q2"));

  // A skip leaves at once and comes back when it fails.
  needs->answer(QStringLiteral("k5-q2"), QStringLiteral("Skip"));
  // A flush without moving the time leaves the 500 ms reply still open, so the section has to hide
  // before the server has answered.
  clock.flush();
  EXPECT_FALSE(needs->isVisible());
  // The failure arrives within this second. It brings the question back and shows the toast.
  clock.advance(1s);
  EXPECT_TRUE(needs->isVisible());
  EXPECT_EQ(toast(), QStringLiteral("Vemba is having trouble right now. Try again shortly."));
  // "Not now." is treated as a skip just like "Skip": it closes the question without opening the
  // chat.
  needs->answer(QStringLiteral("k5-q2"), QStringLiteral("Not now."));
  clock.advance(1s);
  EXPECT_FALSE(needs->isVisible());
  EXPECT_EQ(w->router->location(), QStringLiteral("/calls/k5")) << "a skip opens no chat";
}

TEST_F(CallPageTest, DeletesAskFirstAndLeaveThePageForTheCall) {
  http().on("DELETE", "/v1/calls/k5/recording", Reply::json(CallsBackend::call(QStringLiteral("k5"), {{"hasRecording", false}})));
  // The first delete gets a 404 and the second one succeeds, which covers staying on the page and
  // leaving it in one test.
  http().on("DELETE", "/v1/calls/k5", {Reply::json({{"error", {{"code", "x"}}}}, 404),
                                       Reply::json(CallsBackend::call(QStringLiteral("k5"), {{"status", "deleted"}}))});
  go("/chats");
  // Pushed on top of the chats, not gone to, so there is a page underneath to return to after the
  // delete.
  w->router->push(QStringLiteral("/calls/k5"));
  clock.advance(1s);
  click("call-delete-recording");
  EXPECT_TRUE(test::showsText(&w->window.window, "Delete the recording?"));
  answerDialog(false);
  // The request log is checked and not just the page, since a delete sent by mistake could not be
  // taken back.
  EXPECT_TRUE(http().requestsTo("DELETE", "/v1/calls/k5/recording").isEmpty()) << "cancelled: nothing sent";
  click("call-delete-recording");
  answerDialog(true);
  EXPECT_EQ(toast(), QStringLiteral("Recording deleted"));
  // The reply to the delete carries the call with hasRecording false, and both the player and its
  // delete button go with it.
  EXPECT_FALSE(shows("recording-player"));
  EXPECT_FALSE(shows("call-delete-recording"));

  click("call-delete");
  EXPECT_TRUE(test::showsText(&w->window.window, "It leaves All Calls. Its chat stays."));
  answerDialog(true);
  // A 404 on a delete gets its own words instead of a general error. The page stays open, and the
  // button has to work again for the second try.
  EXPECT_EQ(toast(), QStringLiteral("That was already deleted."));
  EXPECT_TRUE(find<QAbstractButton>("call-delete")->isEnabled()) << "not busy after a failure";
  click("call-delete");
  answerDialog(true);
  EXPECT_EQ(toast(), QStringLiteral("Call deleted"));
  EXPECT_EQ(w->router->location(), QStringLiteral("/chats")) << "back where it came from";
}

// The page is reached with go and has nothing beneath it, so after the delete it falls back to the
// list of calls.
TEST_F(CallPageTest, DeletingACallOpenedOnItsOwnGoesToAllCalls) {
  http().on("DELETE", "/v1/calls/k5", Reply::json(CallsBackend::call(QStringLiteral("k5"), {{"status", "deleted"}})));
  w->router->go(QStringLiteral("/calls/k5"));
  clock.advance(1s);
  click("call-delete");
  answerDialog(true);
  EXPECT_EQ(w->router->location(), QStringLiteral("/calls"));
}

TEST_F(CallPageTest, LoadingFailingAndACallWithoutAChat) {
  // The first reply fails after 2 s, and the second one waits for the retry button.
  http().on("GET", "/v1/calls/x3", {Reply::status(500).delay(2s), Reply::json(CallsBackend::call(QStringLiteral("x3")))});
  w->router->go(QStringLiteral("/calls/x3"));
  clock.advance(100ms);
  // At 100 ms the reply is still open, so the page shows loading and hides the chat pill, as there
  // is no call yet whose chat it could open.
  EXPECT_TRUE(screen()->findChild<LoadingView*>());
  EXPECT_FALSE(screen()->chatPill()->isVisible());
  // Ten seconds pass the 2 s delay by far, so the failure is on screen with nothing still pending.
  clock.advance(10s);
  auto* error = screen()->findChild<ErrorView*>();
  ASSERT_TRUE(error);
  EXPECT_FALSE(screen()->chatPill()->isVisible());
  auto* retry = error->findChild<QAbstractButton*>();
  ASSERT_TRUE(retry);
  retry->click();
  clock.advance(1s);
  ASSERT_TRUE(screen()->shown());
  // The call is loaded now and the pill can be pressed, but x3 has no chat. The press gives a
  // toast and the location does not change.
  screen()->chatPill()->click();
  clock.advance(100ms);
  EXPECT_EQ(toast(), QStringLiteral("This call has no chat yet."));
  EXPECT_EQ(w->router->location(), QStringLiteral("/calls/x3"));
}

TEST_F(CallPageTest, ThePlayerPlaysTheRecordingItFetchesAtTheFirstPress) {
  go("/calls/k5");
  auto* player = find<RecordingPlayer>("recording-player");
  ASSERT_TRUE(player);
  // The recording is fetched on demand, so merely opening the page must not download it.
  EXPECT_TRUE(http().requestsTo("GET", "/v1/calls/k5/recording").isEmpty()) << "nothing before play";
  click("recording-play");
  clock.advance(1s);
  // One load for k5 with the 4000 bytes from the constructor shows that the player got the fetched
  // body whole.
  EXPECT_EQ(audios.log->loads, QList<QString>{"k5"});
  EXPECT_EQ(audios.log->loadedBytes, QList<int>{4000});
  EXPECT_TRUE(player->playing());
  // A change of the call keeps the player and what it plays.
  push(CallsBackend::call(QStringLiteral("k5"), {{"callerName", "Lume"}}));
  // A live update of the call must reuse the player, because a new one would stop the sound in the
  // middle.
  EXPECT_EQ(find<RecordingPlayer>("recording-player"), player);
  EXPECT_TRUE(player->playing());
  go("/chats");
  // Leaving the page has to release the audio exactly once, or it could go on playing behind the
  // chats.
  EXPECT_EQ(audios.log->disposes, 1) << "the player goes with the page";
}

}  // namespace
}  // namespace vemba::calls_test
