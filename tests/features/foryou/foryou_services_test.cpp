/*
 * Drives the deck's background services with canned HTTP replies and a clock that moves when a
 * test says so, then checks which requests went out and what state is left. A test registers its
 * replies, acts on a provider, service or widget, and advances or flushes the clock so that timers
 * and replies run; nothing waits for real time. A reply must be registered before the clock runs
 * the request that needs it, and registering the same path again changes what later requests get.
 * Counts of recorded requests matter as much as values, since several rules are about not asking
 * the server.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

#include "core/network/api_exception.h"
#include "core/utils/format_error.h"
#include "features/auth/data/account_data.h"
#include "features/foryou/data/foryou_events.h"
#include "features/foryou/data/send_watch.h"
#include "features/foryou/domain/send_texts.h"
#include "features/foryou/presentation/announcement_notifier.h"
#include "features/foryou/presentation/card_seen_reporter.h"
#include "features/foryou/presentation/follow_card_send.h"
#include "features/foryou/presentation/meeting_invites_refresher.h"
#include "features/foryou/presentation/send_countdown.h"
#include "foryou_fixture.h"
#include "support/fake_lifecycle.h"

namespace vemba::foryou_test {
namespace {

using testing::start;

class ForYouServicesTest : public ForYouFixture {
protected:
  // Bodies of the seen reports in the order they were sent, so a test can skip the earlier ones
  // with mid() or look at the last with back().
  QList<Json> seenBodies() {
    QList<Json> bodies;
    for (const HttpRequest& r : http->requestsTo("POST", "/v1/foryou/seen")) bodies.append(bodyOf(r));
    return bodies;
  }
  // Builds the send through PendingSend::parse, so the JSON must stay valid or the dereference
  // fails. The due time is counted from the test clock, and a negative number of seconds gives a
  // send already past due. The countdown length is separate from it: 15 seconds left of 30 is a
  // half-run countdown. The state is set afterwards because the JSON carries none.
  PendingSend sendDueIn(qint64 seconds, int countdown = 30, SendState state = SendState::waiting) {
    PendingSend send = *PendingSend::parse(
        Json{{"id", "s1"}, {"at", iso(clock.now().addSecs(seconds)).toStdString()}, {"seconds", countdown}, {"to", "Mum"},
             {"text", "On my way"}});
    send.state = state;
    return send;
  }
  // The server's answer about the same send: everything is kept except the state, which is
  // overwritten.
  Json sendReply(const PendingSend& send, const char* state) {
    Json json = send.toJson();
    json["state"] = state;
    return Json{{"send", json}};
  }
};

TEST_F(ForYouServicesTest, SeenAfterASecondReadAfterSixOrOnTouchOncePerReporter) {
  http->on("POST", "/v1/foryou/seen", Reply::json(Json::object()));
  auto reporter = container.read(cardSeenReporterProvider);
  // The two ints stand for two views. Their addresses identify who is calling the reporter; their
  // values play no part.
  int screen = 0;
  int other = 0;
  reporter->showing(QStringLiteral("a"), &screen, true);
  // One millisecond short of the second, so "a" must not have been reported yet.
  clock.advance(999ms);
  EXPECT_TRUE(seenBodies().isEmpty());
  reporter->showing(QStringLiteral("b"), &screen);  // "a" left before its second: never reported
  clock.advance(1s);
  EXPECT_EQ(seenBodies(), (QList<Json>{Json{{"cardIds", {"b"}}}}));

  reporter->showing(QStringLiteral("c"), &screen, true);
  clock.advance(6s);
  // "c" was shown with true, so it is reported twice: as seen after one second and as read after
  // six. mid(1) skips the report of "b".
  EXPECT_EQ(seenBodies().mid(1), (QList<Json>{Json{{"cardIds", {"c"}}}, Json{{"cardIds", {"c"}}, {"read", true}}}));

  // Touched after its first second: read at once; not before its second.
  reporter->showing(QStringLiteral("d"), &screen, true);
  // Comes before the first second is over, so it sends nothing. The report that follows at one
  // second is the plain seen report, the fourth in all: b, c, c read, d.
  reporter->touched(&screen);
  clock.advance(500ms);
  EXPECT_EQ(seenBodies().size(), 3);
  clock.advance(500ms);
  reporter->touched(&other);  // another view cannot touch it
  EXPECT_EQ(seenBodies().size(), 4);
  reporter->touched(&screen);
  EXPECT_EQ(seenBodies().size(), 5);
  EXPECT_EQ(seenBodies().back(), (Json{{"cardIds", {"d"}}, {"read", true}}));
  clock.advance(10s);
  EXPECT_EQ(seenBodies().size(), 5);  // its read timer was cancelled

  // Another view cannot clear this view's card; a card reported once is not reported again.
  reporter->showing(std::nullopt, &other);
  reporter->showing(QStringLiteral("b"), &screen);
  clock.advance(10s);
  EXPECT_EQ(seenBodies().size(), 5);
}

TEST_F(ForYouServicesTest, AFailedReportForgetsTheCard) {
  // Replies are used in turn: the first report fails, the second succeeds.
  http->on("POST", "/v1/foryou/seen", QList<Reply>{Reply::status(500), Reply::json(Json::object())});
  auto reporter = container.read(cardSeenReporterProvider);
  int screen = 0;
  reporter->showing(QStringLiteral("a"), &screen);
  clock.advance(5s);
  reporter->showing(std::nullopt, &screen);
  // The failed report did not count, so showing "a" anew sends it again. The view has to let go of
  // the card first, hence the nullopt before it.
  reporter->showing(QStringLiteral("a"), &screen);
  clock.advance(5s);
  EXPECT_EQ(seenBodies().size(), 2);
  reporter->showing(std::nullopt, &screen);
  reporter->showing(QStringLiteral("a"), &screen);
  clock.advance(5s);
  // The second report got through, so this third showing adds no request.
  EXPECT_EQ(seenBodies().size(), 2);
}

TEST_F(ForYouServicesTest, MeetingInvitesAreAskedOnlyWithGoogleCalendar) {
  http->on("GET", "/v1/foryou", Reply::json(deckJson({"a"})));
  http->on("GET", "/v1/foryou/invites", Reply::json({{"meetings", 3}}));
  // Captured by reference in the override below, so a new value is seen once the provider is
  // invalidated and read again.
  std::optional<QStringList> apps;
  Container c({httpClientProvider.overrideWithValue(http), authTokenProvider.overrideWithValue(tokens),
               apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
               currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); }),
               forYouConnectedAppsProvider.overrideWith([&apps](Ref&) { return apps; })});
  // With no list, or a list without googlecalendar, the count is 0 and no request is made. The
  // third row alone reaches the server and gets its 3.
  for (const auto& [list, count] : std::vector<std::pair<std::optional<QStringList>, int>>{
           {std::nullopt, 0}, {QStringList{"gmail"}, 0}, {QStringList{"gmail", "googlecalendar"}, 3}}) {
    apps = list;
    c.invalidate(forYouConnectedAppsProvider);
    auto sub = c.listen(meetingInvitesProvider, [](const AsyncValue<int>&) {});
    clock.flush();
    EXPECT_EQ(c.read(meetingInvitesProvider).value(), count);
  }
  // One request over the three rounds proves that the zeros were not answers from the server.
  EXPECT_EQ(http->requestsTo("GET", "/v1/foryou/invites").size(), 1);
}

TEST_F(ForYouServicesTest, TheRefresherReadsTheCountAgainEveryFiveMinutesWhileShown) {
  http->on("GET", "/v1/foryou", Reply::json(deckJson({"a"})));
  http->on("GET", "/v1/foryou/invites", Reply::json({{"meetings", 1}}));
  Container c({httpClientProvider.overrideWithValue(http), authTokenProvider.overrideWithValue(tokens),
               apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
               currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); }),
               forYouConnectedAppsProvider.overrideWith([](Ref&) { return std::optional<QStringList>(QStringList{"googlecalendar"}); })});
  auto sub = c.listen(meetingInvitesProvider, [](const AsyncValue<int>&) {});
  clock.flush();
  const auto before = http->requestsTo("GET", "/v1/foryou/invites").size();
  ASSERT_GE(before, 1);
  // Counts from the requests already made, with the last of those as 1. A result of 2 therefore
  // means one request since the window was set up.
  auto asks = [&] { return http->requestsTo("GET", "/v1/foryou/invites").size() - before + 1; };
  // Declared after the container, so the window is destroyed first and the refresher never
  // outlives the container it reads from.
  QWidget window;
  c.attachTo(&window);
  auto* refresher = new MeetingInvitesRefresher([](QWidget* within) { return new QWidget(within); }, &window);
  window.show();
  clock.flush();
  EXPECT_EQ(asks(), 2);  // the count it found is read again once shown
  // 299 seconds and then one more make the five minutes exactly, which pins the interval from both
  // sides.
  clock.advance(std::chrono::seconds(299));
  EXPECT_EQ(asks(), 2);
  clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(asks(), 3);
  refresher->hide();
  // Long enough for two intervals, so a timer that kept running while hidden would show up here.
  clock.advance(std::chrono::seconds(600));
  EXPECT_EQ(asks(), 3);  // not while hidden
  // Showing it again asks at once instead of waiting for the next five minutes.
  refresher->show();
  clock.flush();
  EXPECT_EQ(asks(), 4);
}

TEST_F(ForYouServicesTest, InvitesEventRefreshesOnlyADeckWithPills) {
  // The second deck has an empty list of pills, and that still counts as a deck with pills. What
  // decides is whether the list is there, not whether it holds anything.
  for (const auto& [body, refetched] : std::vector<std::pair<Json, bool>>{
           {deckJson({"a"}), false}, {Json{{"cards", Json::array()}, {"pills", Json::array()}}, true}}) {
    http->on("GET", "/v1/foryou", Reply::json(body));
    // Lets go of the previous round's listeners, so that open() starts on the deck of this round.
    subscriptions.clear();
    container.invalidate(forYouProvider);
    open();
    clock.flush();
    // Taken after the deck has loaded, so that the load itself is not mistaken for a refetch.
    const auto before = http->requestsTo("GET", "/v1/foryou").size();
    foryou_events::invites(container);
    clock.flush();
    EXPECT_EQ(http->requestsTo("GET", "/v1/foryou").size(), before + (refetched ? 1 : 0)) << body.dump();
  }
  // Events that arrive when nobody has opened the deck must not create it, as that would start a
  // fetch for nothing.
  Container empty;
  foryou_events::updated(empty);
  foryou_events::invites(empty);
  EXPECT_FALSE(empty.exists(forYouProvider));
}

TEST_F(ForYouServicesTest, ForgettingTheAccountRemovesEveryUsersDeckAndRetiredList) {
  http->on("GET", "/v1/foryou", Reply::json(deckJson({"a", "b"})));
  http->on("POST", "/v1/foryou/a/dismiss", Reply::json(Json::object()));
  open();
  clock.flush();
  // Dismissing a card is what writes the retired list. Loading the deck has already written the
  // deck entry.
  auto dismissed = start(notifier()->dismiss(cardOf("a")));
  clock.flush();
  // Both entries must exist before the account is forgotten, or the loop at the end would pass on
  // an empty store.
  ASSERT_TRUE(store->containsKey(ForYouCache::deckKey("u1")));
  ASSERT_TRUE(store->containsKey(ForYouCache::retiredKey("u1")));
  AccountData data(store);
  auto forgotten = start(data.forget(QStringLiteral("u1")));
  clock.flush();
  // Checks the shared prefix and not the two known keys, so an entry under another user's id or of
  // a new kind would fail too.
  for (const QString& key : store->keys()) EXPECT_FALSE(key.startsWith(ForYouCache::prefix)) << key.toStdString();
}

TEST_F(ForYouServicesTest, OneSparsePollPerSendCappedAndNeverForAFinalSend) {
  struct Delay {
    qint64 leftMs;
    qint64 wait;
  };
  // The wait is a quarter of the time left, held between one second and five minutes. An hour
  // would give 15 minutes and is cut to 300,000 ms; 400,000 gives 100,000; 5,000 gives 1,250; a
  // send past due gives a negative quarter and is raised to 1,000.
  for (const auto& [left, wait] : std::vector<Delay>{{3'600'000, 300'000}, {400'000, 100'000}, {8'000, 2'000},
                                                     {4'000, 1'000}, {-30'000, 1'000}, {5'000, 1'250}}) {
    EXPECT_EQ(SendWatch::nextDelay(left).count(), wait) << left;
  }

  // Due in an hour: far fewer than one request a second, and none after a minute past due.
  const PendingSend send = sendDueIn(3600);
  http->on("GET", "/v1/sends/s1", Reply::json(sendReply(send, "waiting")));
  auto watches = container.read(sendWatchesProvider);
  auto watch = watches->watch(send);
  EXPECT_EQ(watches->watch(send), watch);  // a second follower joins the same poll
  auto followed = start(followCardSend(nullptr, watch));
  // An hour until due, the minute of polling after it, and one minute to spare.
  clock.advance(std::chrono::minutes(62));
  EXPECT_TRUE(followed->done);
  // By the delays above, polls come five minutes apart until 20 minutes are left, then in
  // shrinking steps, about twenty of them, until four seconds are left, then once a second until a
  // minute past due. That makes roughly ninety, between the two bounds below.
  const int polls = static_cast<int>(http->requestsTo("GET", "/v1/sends/s1").size());
  EXPECT_LE(polls, SendWatch::kMaxPolls);
  EXPECT_LT(polls, 110);
  EXPECT_GT(polls, 60);  // once a second around due
  clock.advance(std::chrono::minutes(10));
  EXPECT_EQ(http->requestsTo("GET", "/v1/sends/s1").size(), polls);
  // Two optionals: the outer one is filled when the task has finished, the inner one when a poll
  // has read a send.
  ASSERT_TRUE(followed->value && *followed->value);
  // The follow-up gave up on time, not on a final state, so it hands back the last state it read.
  EXPECT_EQ((*followed->value)->state, SendState::waiting);

  // Already final: not polled at all, and the follow-up ends with nothing read.
  PendingSend sent = sendDueIn(-5, 30, SendState::sent);
  // An id of its own, because a watch is shared by id and "s1" already has one.
  sent.id = QStringLiteral("s3");
  const auto asked = http->requests().size();
  auto final = watches->watch(sent);
  auto finalFollowed = start(followCardSend(nullptr, final));
  clock.advance(std::chrono::minutes(2));
  EXPECT_FALSE(final->polling());
  EXPECT_EQ(http->requests().size(), asked);
  ASSERT_TRUE(finalFollowed->done);
  EXPECT_EQ(*finalFollowed->value, std::nullopt);
}

TEST_F(ForYouServicesTest, FollowUpEndsAtTheFinalStateAndFailedPollsKeepTheLast) {
  const PendingSend send = sendDueIn(3);
  http->on("GET", "/v1/sends/s1",
           QList<Reply>{Reply::status(500), Reply::json(sendReply(send, "sending")), Reply::status(503),
                        Reply::json(sendReply(send, "sent"))});
  auto watch = container.read(sendWatchesProvider)->watch(send);
  auto followed = start(followCardSend(nullptr, watch));
  clock.advance(30s);
  ASSERT_TRUE(followed->done && followed->value && *followed->value);
  EXPECT_EQ((*followed->value)->state, SendState::sent);
  EXPECT_FALSE(watch->polling());

  // An empty toast means that nothing is shown, which is right for a state that is not final yet.
  struct Toast {
    SendState state;
    std::optional<QString> note;
    std::optional<std::pair<QString, ToastKind>> toast;
  };
  for (const Toast& c : std::vector<Toast>{
           {SendState::sent, {}, std::pair(QStringLiteral("✓ Sent to Mum"), ToastKind::success)},
           {SendState::stopped, {}, std::pair(QStringLiteral("Stopped, not sent."), ToastKind::info)},
           {SendState::failed, QStringLiteral("no signal"), std::pair(QStringLiteral("Not sent: no signal"), ToastKind::error)},
           {SendState::failed, {}, std::pair(QStringLiteral("Not sent"), ToastKind::error)},
           {SendState::sending, {}, std::nullopt}}) {
    PendingSend s = send;
    s.state = c.state;
    s.note = c.note;
    EXPECT_EQ(followUpToast(s), c.toast);
  }

  // Every poll failing: no send read.
  http->on("GET", "/v1/sends/s2", Reply::status(500));
  // Another id again, since the watch of "s1" has ended. The copied due time is already 27 seconds
  // past, so polling has little more than half a minute to go.
  PendingSend other = send;
  other.id = QStringLiteral("s2");
  auto failing = start(followCardSend(nullptr, container.read(sendWatchesProvider)->watch(other)));
  clock.advance(std::chrono::minutes(3));
  ASSERT_TRUE(failing->done);
  EXPECT_EQ(*failing->value, std::nullopt);
}

TEST_F(ForYouServicesTest, StatusTextsAndTheBar) {
  PendingSend send = sendDueIn(15, 30);
  // Expected line on the full card and in the compact view. The compact one leaves out the reason
  // of a failure and ends the stopped text with a full stop.
  struct Case {
    SendState state;
    std::optional<QString> note;
    QString card;
    QString compact;
  };
  for (const Case& c : std::vector<Case>{
           {SendState::waiting, {}, "Sending to Mum…", "Sending to Mum…"},
           {SendState::sending, {}, "Sending to Mum…", "Sending to Mum…"},
           {SendState::sent, {}, "✓ Sent to Mum", "✓ Sent to Mum"},
           {SendState::stopped, {}, "Stopped, not sent", "Stopped, not sent."},
           {SendState::failed, QStringLiteral("busy"), "Not sent: busy", "Not sent"}}) {
    send.state = c.state;
    send.note = c.note;
    EXPECT_EQ(sendStatusText(send, false), c.card);
    EXPECT_EQ(sendStatusText(send, true), c.compact);
  }
  // The value is the part of the countdown still left: 15 of 30 seconds is 0.5. Past due it stays
  // at 0 and does not go negative.
  EXPECT_DOUBLE_EQ(sendDrained(send, clock.now()), 0.5);
  EXPECT_DOUBLE_EQ(sendDrained(send, clock.now().addSecs(60)), 0.0);
  // A countdown of no length gives 0 instead of a division by zero.
  send.seconds = 0;
  EXPECT_DOUBLE_EQ(sendDrained(send, clock.now()), 0.0);
}

TEST_F(ForYouServicesTest, CountdownEditOpensTheEditorOnlyOnceTheSendStopped) {
  // The countdowns below have no parent and so no window to get a container from. The fallback
  // gives them the fixture's.
  Container::setFallback(&container);
  const PendingSend send = sendDueIn(20);
  // Polls keep answering "waiting", so a change in the status text comes from the reply to the
  // stop request.
  http->on("GET", "/v1/sends/s1", Reply::json(sendReply(send, "waiting")));
  // What the server answers to the stop, whether the editor may open after it, and the text left
  // on the countdown.
  struct Case {
    const char* what;
    Reply stop;
    bool edited;
    QString status;
  };
  // Edit first asks the server to stop the send. If that fails, the send is still on its way and
  // the countdown goes on. If the answer is "sent", it was too late, and editing would suggest
  // that the message could still be changed.
  const std::vector<Case> cases{
      {"stopped", Reply::json(sendReply(send, "stopped")), true, "Stopped, not sent"},
      {"the stop failed", Reply::status(500), false, "Sending to Mum…"},
      {"already sent", Reply::json(sendReply(send, "sent")), false, "✓ Sent to Mum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    http->on("POST", "/v1/sends/s1/stop", c.stop);
    int edits = 0;
    auto countdown = std::make_unique<SendCountdown>(send, false, [&edits] { ++edits; });
    countdown->show();
    ASSERT_TRUE(countdown->findChild<QWidget*>(QStringLiteral("send-edit")));
    QMetaObject::invokeMethod(countdown->findChild<QAbstractButton*>(QStringLiteral("send-edit")), "click");
    // Time for the stop reply to arrive. The callback must wait for it and not run on the click
    // itself.
    clock.advance(2s);
    EXPECT_EQ(edits, c.edited ? 1 : 0);
    EXPECT_EQ(countdown->statusText(), c.status);
  }
  // A stopped send: Edit only opens the editor; Again is offered, not Now.
  PendingSend stopped = send;
  stopped.id = QStringLiteral("s9");
  stopped.state = SendState::stopped;
  int edits = 0;
  SendCountdown view(stopped, false, [&edits] { ++edits; });
  view.show();
  QMetaObject::invokeMethod(view.findChild<QAbstractButton*>(QStringLiteral("send-edit")), "click");
  // No clock movement in between: with the send already stopped there is no reply to wait for.
  EXPECT_EQ(edits, 1);
  EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("send-again"))->isVisible());
  EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("send-now"))->isVisible());
  EXPECT_FALSE(view.ticking());
  SendCountdown compact(stopped, true);
  compact.show();
  EXPECT_EQ(compact.statusText(), QStringLiteral("Stopped, not sent."));
  EXPECT_FALSE(compact.findChild<QWidget*>(QStringLiteral("send-stop"))->isVisible());
  // Without an edit callback there is no Edit button at all.
  EXPECT_FALSE(SendCountdown(send, false).findChild<QWidget*>(QStringLiteral("send-edit")));
  // The fallback points at the fixture's container, which is gone after this test.
  Container::setFallback(nullptr);
}

TEST_F(ForYouServicesTest, AnnouncementTapKeptAcrossRefreshAndRestoredOnFailure) {
  auto announcementOf = [](const char* id, bool tapped = false) {
    return Json{{"announcement", {{"id", id}, {"label", "New"}, {"message", "Try it"}, {"iconUrl", "/i.png"}, {"tapped", tapped}}}};
  };
  struct Read {
    Json reply;
    bool present;
  };
  // A null, a missing key, and an announcement without its label and icon all read as no
  // announcement. A reply that is not an object is an error instead, checked after the loop.
  for (const auto& [reply, present] : std::vector<Read>{{Json{{"announcement", Json()}}, false},
                                                      {Json::object(), false},
                                                      {Json{{"announcement", {{"id", "x"}, {"message", "m"}}}}, false},
                                                      {announcementOf("a"), true}}) {
    EXPECT_EQ(Announcement::fromJson(reply).has_value(), present) << reply.dump();
  }
  EXPECT_THROW(Announcement::fromJson(Json::array()), FormatError);

  http->on("GET", "/v1/announcement", Reply::json(announcementOf("a")));
  http->on("POST", "/v1/announcement/a/tapped", Reply::json(Json::object()));
  auto sub = container.listen(announcementProvider, [](const auto&) {});
  clock.flush();
  // The outer optional is the loaded value and must be there; the inner one is empty when there is
  // no announcement to show.
  auto shown = [&] { return *container.read(announcementProvider).value(); };
  ASSERT_TRUE(shown());
  container.read(announcementProvider.notifier())->tapped();
  // Checked before the clock moves, so the tap shows without waiting for the server.
  EXPECT_TRUE(shown()->tapped);
  clock.flush();
  runTaskOnClock(container.read(announcementProvider.notifier())->refresh());
  EXPECT_TRUE(shown()->tapped);  // the server has not recorded it yet: the local tap stays
  const int taps = static_cast<int>(http->requestsTo("POST", "/v1/announcement/a/tapped").size());
  // Already tapped, so no second request goes out.
  container.read(announcementProvider.notifier())->tapped();
  clock.flush();
  EXPECT_EQ(http->requestsTo("POST", "/v1/announcement/a/tapped").size(), taps);

  http->on("GET", "/v1/announcement", Reply::json(announcementOf("b")));
  http->on("POST", "/v1/announcement/b/tapped", Reply::status(500));
  runTaskOnClock(container.read(announcementProvider.notifier())->refresh());
  EXPECT_EQ(shown()->id, QStringLiteral("b"));
  // The tap kept across refreshes belongs to "a"; a new id starts untapped.
  EXPECT_FALSE(shown()->tapped);
  container.read(announcementProvider.notifier())->tapped();
  clock.advance(10s);
  EXPECT_FALSE(shown()->tapped);  // shown as new again

  http->on("GET", "/v1/announcement", Reply::status(500));
  // A refresh that fails leaves the announcement that was there.
  runTaskOnClock(container.read(announcementProvider.notifier())->refresh());
  EXPECT_EQ(shown()->id, QStringLiteral("b"));

  const auto asked = http->requestsTo("GET", "/v1/announcement").size();
  switchUser(std::nullopt);
  clock.flush();
  EXPECT_FALSE(shown());
  // Signed out, the announcement is cleared without asking the server for another.
  EXPECT_EQ(http->requestsTo("GET", "/v1/announcement").size(), asked);
}

// The previous user's reply, and their failed tap, land after the change of user: neither is shown.
TEST_F(ForYouServicesTest, AnAnnouncementOfThePreviousUserIsDropped) {
  const auto announcementOf = [](const char* id) {
    return Json{{"announcement", {{"id", id}, {"label", "New"}, {"message", "Try it"}, {"iconUrl", "/i.png"}}}};
  };
  http->on("GET", "/v1/announcement", Reply::json(announcementOf("a")));
  // The failure arrives two seconds after the tap, when the next user is already in place.
  http->on("POST", "/v1/announcement/a/tapped", Reply::status(500).delay(2s));
  auto sub = container.listen(announcementProvider, [](const auto&) {});
  clock.flush();
  auto notifier = [&] { return container.read(announcementProvider.notifier()); };
  auto shown = [&] { return *container.read(announcementProvider).value(); };
  ASSERT_TRUE(shown());
  notifier()->tapped();
  clock.flush();
  http->on("GET", "/v1/announcement", Reply::json(announcementOf("old")).delay(1s));
  auto late = start(notifier()->refresh());
  // Sends the refresh now, while the slow "old" reply is registered. Without it the request would
  // pick up the reply registered next.
  clock.flush();
  // The next user is shown the same announcement and taps it.
  http->on("GET", "/v1/announcement", Reply::json(announcementOf("a")));
  switchUser(QStringLiteral("u2"));
  clock.flush();
  ASSERT_TRUE(shown());
  // Both users tapped an announcement with the same id. If the late failure were matched by id
  // alone, it would undo this user's tap, which the last check would catch.
  http->on("POST", "/v1/announcement/a/tapped", Reply::json(Json::object()));
  notifier()->tapped();
  // Past both delays, the one-second refresh and the two-second failed tap, so both late replies
  // have landed before the checks.
  clock.advance(5s);
  ASSERT_TRUE(late->done);
  ASSERT_TRUE(shown());
  EXPECT_EQ(shown()->id, QStringLiteral("a"));
  EXPECT_TRUE(shown()->tapped);
}

}  // namespace
}  // namespace vemba::foryou_test
