/*
 * Exercises account access, invite redemption, sign-out and account deletion against fakes. Most
 * tests use a fixture whose container runs the real providers over a fake identity service, an
 * in-memory store and an HTTP backend on loopback. A test scripts the backend's replies, changes
 * the session, then reads the access and checks the requests sent and the keys left in the store.
 * Replies belong before the sign-in that uses them, because a new session makes the access
 * provider ask /v1/me. Two sign-out tests build their own container to control when a step
 * finishes.
 */
#include <QTest>

#include <gtest/gtest.h>

#include "core/async/completer.h"
#include "core/network/api_providers.h"
#include "core/network/connection_supervisor.h"
#include "core/platform/shared_preferences_provider.h"
#include "core/utils/debug_log.h"
#include "features/auth/data/account_data.h"
#include "features/auth/data/pending_invite.h"
#include "features/auth/domain/app_user.h"
#include "features/auth/domain/auth_providers.h"
#include "features/auth/presentation/account_access_provider.h"
#include "features/auth/presentation/account_actions.h"
#include "features/push/push_controller.h"
#include "support/fake_auth_service.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/fake_lifecycle.h"
#include "support/in_memory_preference_store.h"
#include "support/run_task.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

// Builds a /v1/me body. The id stays "u" whoever is signed in, so tests that sign in as r1 or a do
// not rely on the two matching.
Json meWith(const char* state, bool canRedeem = false) {
  return Json{{"id", "u"}, {"access", {{"state", state}, {"canRedeemInvite", canRedeem}}}};
}

// Keeps the event loop running while it waits, which the replies and coroutines need to make
// progress. It returns as soon as the condition holds and gives false after five seconds, so
// callers must check the result.
bool eventually(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

// One store key that cannot be removed: forgetting must still run every other step.
class StuckKeyStore : public InMemoryPreferenceStore {
public:
  using InMemoryPreferenceStore::InMemoryPreferenceStore;
  // The key whose removal fails; a test may change it between steps.
  QString stuck;
  // The key is taken by value because a coroutine can outlive the caller's argument. The exception
  // surfaces where the task is awaited, like a real storage failure.
  QCoro::Task<> remove(QString key) override {
    if (key == stuck) throw PreferenceStoreError(QStringLiteral("disk full"));
    co_await InMemoryPreferenceStore::remove(key);
  }
};

class AccountTest : public ::testing::Test {
protected:
  // One fake serves as both identity service and token source, so the session and the token sent
  // with requests change together.
  AccountTest()
      : container_(
            {authServiceProvider.overrideWithValue(auth_), authTokenProvider.overrideWithValue(auth_),
             sharedPreferencesProvider.overrideWithValue(store_), appLifecycleProvider.overrideWithValue(lifecycle_),
             apiBaseUrlProvider.overrideWithValue(QStringLiteral("http://127.0.0.1:%1").arg(backend_.port()))}) {}

  // The order matters: the session changes first, the wait of zero lets queued events be
  // delivered, and the flush then makes the container act on them before the test goes on.
  void signIn(const QString& uid) {
    auth_->setSession(AuthSession{uid, std::nullopt, std::nullopt, std::nullopt});
    QTest::qWait(0);
    container_.flush();
  }
  // A snapshot that does not wait: it can still be loading, or hold an error.
  AsyncValue<AccountAccess> access() { return container_.read(accountAccessProvider); }
  // Runs the event loop until the access check ends, and throws when the check failed.
  AccessState settled() { return runTask(container_.future(accountAccessProvider)).state; }
  std::shared_ptr<AccountAccessNotifier> notifier() { return container_.read(accountAccessProvider.notifier()); }

  FakeBackend backend_;
  std::shared_ptr<FakeLifecycle> lifecycle_ = std::make_shared<FakeLifecycle>();
  std::shared_ptr<FakeAuthService> auth_ = std::make_shared<FakeAuthService>();
  std::shared_ptr<StuckKeyStore> store_ = std::make_shared<StuckKeyStore>();
  // Declared last because members are built in declaration order and its overrides use the fakes
  // and the backend's port. It is also destroyed first, while the fakes are still there.
  Container container_;
};

// Reading access fails open: a state in the wrong case, of the wrong type or missing altogether
// reads as active. Permission to redeem goes the other way and needs a real JSON true.
TEST(AccountRecords, LenientReading) {
  const std::pair<Json, AccessState> states[] = {
      {Json{{"state", "waitlisted"}}, AccessState::waitlisted},
      {Json{{"state", "disabled"}}, AccessState::disabled},
      {Json{{"state", "Waitlisted"}}, AccessState::active},
      {Json{{"state", 3}}, AccessState::active},
      {Json::array(), AccessState::active},
      {Json(), AccessState::active},
  };
  for (const auto& [json, state] : states) EXPECT_EQ(AccountAccess::fromJson(json).state, state) << json.dump();
  for (const Json& redeem : {Json("true"), Json(1)})
    EXPECT_FALSE(AccountAccess::fromJson(Json{{"canRedeemInvite", redeem}}).canRedeemInvite);
  const AccountAccess waiting{AccessState::waitlisted, QStringLiteral("r"), std::nullopt, true};
  EXPECT_EQ(AccountAccess::fromJson(waiting.toJson()), waiting);
  EXPECT_EQ(AppUser::fromJson(Json{{"access", "x"}}).access, AccountAccess::active());
  const AppUser user =
      AppUser::fromJson(Json{{"id", "u1"}, {"ui", {{"signInChoice", true}, {"passwordSites", {"a.com", 3}}}}});
  // A password site that is not text is converted and not dropped, so the number 3 comes back as
  // "3".
  EXPECT_EQ(user.passwordSites, (QStringList{QStringLiteral("a.com"), QStringLiteral("3")}));
  // One accepted site is enough: the predicate takes a.com and turns down "3".
  EXPECT_TRUE(user.offersPassword([](const QString& s) { return s == QLatin1String("a.com"); }));
  EXPECT_EQ(AppUser::fromJson(user.toJson()), user);
}

// With nobody signed in there is no account to ask about, so the answer must come without touching
// the network.
TEST_F(AccountTest, SignedOutIsActiveWithoutARequest) {
  EXPECT_EQ(settled(), AccessState::active);
  EXPECT_TRUE(backend_.requests().isEmpty());
}

TEST_F(AccountTest, TheCacheShowsAtOnceAndIsRefreshedAFailedRefreshKeepsIt) {
  // Stored before the sign-in, so that the provider finds a cached waitlisted state for this user.
  runTask(
      store_->setString(AccountAccessNotifier::storageKey(QStringLiteral("u")),
                        QString::fromStdString(AccountAccess{AccessState::waitlisted, {}, {}, false}.toJson().dump())));
  // The replies are used in order: the refresh after sign-in gets active, and the explicit refresh
  // further down gets the 500.
  backend_.on("GET", QStringLiteral("/v1/me"),
              QList<BackendReply>{BackendReply::json(meWith("active")), BackendReply::status(500)});
  signIn(QStringLiteral("u"));
  // Checked without waiting: the cached value has to be there straight after sign-in, not a
  // loading state.
  ASSERT_TRUE(access().isData());
  EXPECT_EQ(access().value()->state, AccessState::waitlisted);
  ASSERT_TRUE(eventually([&] { return access().value() && access().value()->state == AccessState::active; }));
  // The refreshed state must also reach the store, or the next start would show waitlisted again.
  EXPECT_EQ(AccountAccess::fromJson(
                Json::parse(store_->getString(AccountAccessNotifier::storageKey(QStringLiteral("u")))->toStdString()))
                .state,
            AccessState::active);
  // The failure stays inside refresh: runTask would pass an exception on and fail the test.
  runTask(notifier()->refresh());  // 500
  EXPECT_EQ(access().value()->state, AccessState::active);
}

// The reply decides where the code ends up. Success clears it, a 400 moves it from pending to
// refused, and a 409 leaves it pending with nothing refused.
TEST_F(AccountTest, RedemptionOfThePendingCode) {
  struct Case {
    BackendReply reply;
    AccessState state;
    std::optional<QString> pending, refused;
  };
  const QString code = QStringLiteral("JOIN-42xy");
  Case cases[] = {
      {BackendReply::json(meWith("active")), AccessState::active, std::nullopt, std::nullopt},
      {BackendReply::json(Json{{"error", "bad"}}, 400), AccessState::waitlisted, std::nullopt, code},
      {BackendReply::json(Json{{"error", "used"}}, 409), AccessState::waitlisted, code, std::nullopt},
  };
  int uid = 0;
  for (Case& c : cases) {
    DebugLogCapture log;
    runTask(PendingInvite::save(store_, code));
    // The GET says waitlisted in each case, so an active result can only have come from the reply
    // to the POST.
    backend_.on("GET", QStringLiteral("/v1/me"), BackendReply::json(meWith("waitlisted", true)));
    backend_.on("POST", QStringLiteral("/v1/me/invite"), c.reply);
    // Each case signs in as a new user, r1 to r3, so the access is worked out afresh and not
    // carried over.
    signIn(QStringLiteral("r%1").arg(++uid));
    EXPECT_EQ(settled(), c.state);
    EXPECT_EQ(PendingInvite::pending(store_), c.pending);
    EXPECT_EQ(PendingInvite::refused(store_), c.refused);
    // Requests pile up across the cases, so the last one is this case's own.
    EXPECT_EQ(backend_.requestsTo("POST", QStringLiteral("/v1/me/invite")).last().json()["code"], code.toStdString());
    // The invite code must not appear in the debug log, whichever way the redemption ends.
    for (const QString& line : log.lines()) EXPECT_FALSE(line.contains(code)) << line.toStdString();
    runTask(PendingInvite::clear(store_));
  }
  // A dropped connection fails the check and keeps the code for the next one.
  runTask(PendingInvite::save(store_, code));
  backend_.on("GET", QStringLiteral("/v1/me"), BackendReply::json(meWith("waitlisted", true)));
  backend_.on("POST", QStringLiteral("/v1/me/invite"), BackendReply::raw("").dropConnection());
  signIn(QStringLiteral("r-net"));
  EXPECT_ANY_THROW(settled());
  EXPECT_TRUE(access().hasError());
  EXPECT_EQ(PendingInvite::pending(store_), code);
  EXPECT_EQ(PendingInvite::refused(store_), std::nullopt);
  runTask(PendingInvite::clear(store_));
  // Without canRedeemInvite the code is never posted.
  const qsizetype posts = backend_.requestsTo("POST", QStringLiteral("/v1/me/invite")).size();
  runTask(PendingInvite::save(store_, code));
  backend_.on("GET", QStringLiteral("/v1/me"), BackendReply::json(meWith("waitlisted", false)));
  signIn(QStringLiteral("r-none"));
  EXPECT_EQ(settled(), AccessState::waitlisted);
  // Compared with the count taken before this sign-in, since the earlier cases have already
  // posted.
  EXPECT_EQ(backend_.requestsTo("POST", QStringLiteral("/v1/me/invite")).size(), posts);
}

TEST_F(AccountTest, HeldBackAtOnceWithOneRefresh) {
  backend_.on("GET", QStringLiteral("/v1/me"), BackendReply::json(meWith("active")));
  signIn(QStringLiteral("h"));
  EXPECT_EQ(settled(), AccessState::active);
  // The delay of 200 ms keeps the refresh in flight while the same rejection is reported again
  // below.
  backend_.on("GET", QStringLiteral("/v1/me"),
              BackendReply::json(meWith("waitlisted")).headDelay(std::chrono::milliseconds(200)));
  container_.read(sessionRejectionsProvider)->report(SessionRejection::waitlisted);
  ASSERT_TRUE(eventually([&] { return access().value()->state == AccessState::waitlisted; }));
  notifier()->heldBack(SessionRejection::waitlisted);  // the same state: no second refresh
  // Two reads in all: one from the sign-in and one from the first rejection.
  ASSERT_TRUE(eventually([&] { return backend_.requestsTo("GET", QStringLiteral("/v1/me")).size() == 2; }));
  // Outlasts the 200 ms delay, so a surplus request would have been counted by now.
  QTest::qWait(300);
  EXPECT_EQ(backend_.requestsTo("GET", QStringLiteral("/v1/me")).size(), 2);
  EXPECT_EQ(access().value()->state, AccessState::waitlisted);
}

// The backend tells the users apart by their token. User a's reply says disabled and takes 300 ms,
// b's says active and comes at once, so a late reply wrongly applied would show up as disabled.
TEST_F(AccountTest, APreviousUsersLateReplyIsDropped) {
  auth_->tokenPerUser = true;
  backend_.on("GET", QStringLiteral("/v1/me"), [](const BackendRequest& r) {
    const bool first = r.header("Authorization") == "Bearer token-a";
    return BackendReply::json(meWith(first ? "disabled" : "active"))
        .headDelay(std::chrono::milliseconds(first ? 300 : 0));
  });
  signIn(QStringLiteral("a"));
  // Started but not awaited, so the request is still open when b signs in.
  auto late = notifier()->refresh();
  signIn(QStringLiteral("b"));
  EXPECT_EQ(settled(), AccessState::active);
  // Waits out a's refresh, so the check after it runs once the stale reply has had its chance to
  // overwrite b's state.
  runTask(std::move(late));
  EXPECT_EQ(access().value()->state, AccessState::active);
}

// Writes eleven keys: three caches without a user id, five keys ending in the uid, and three that
// belong to the device, a pending invite or another user.
void seed(InMemoryPreferenceStore& store, const QString& uid) {
  for (const QString& key :
       {QStringLiteral("vemba.foryou.deck.x"), QStringLiteral("vemba.delivering.y"), QStringLiteral("vemba.wa.chats.z"),
        QStringLiteral("vemba.access.") + uid, QStringLiteral("vemba.import.draft.") + uid,
        QStringLiteral("vemba.onboarded.") + uid, QStringLiteral("vemba.dictation.aiConsent.") + uid,
        QStringLiteral("vemba.home.shortcuts.") + uid, QStringLiteral("vemba.themeMode"),
        QStringLiteral("vemba.invite.pending"), QStringLiteral("vemba.onboarded.other")})
    runTask(store.setString(key, QStringLiteral("1")));
}

TEST_F(AccountTest, ForgettingPerOccasion) {
  // These survive both occasions. The key ending in "other" shows that only the given user's flags
  // are removed.
  const QStringList kept = {QStringLiteral("vemba.themeMode"), QStringLiteral("vemba.invite.pending"),
                            QStringLiteral("vemba.onboarded.other")};
  // These separate the two occasions: a sign-out keeps them and a deletion removes them.
  const QStringList personal = {QStringLiteral("vemba.onboarded.u"), QStringLiteral("vemba.dictation.aiConsent.u"),
                                QStringLiteral("vemba.home.shortcuts.u")};
  // Sign-out: the caches go, the personal flags stay; the stuck key does not stop the rest.
  seed(*store_, QStringLiteral("u"));
  store_->stuck = QStringLiteral("vemba.delivering.y");
  signIn(QStringLiteral("u"));
  DebugLogCapture log;
  runTask(container_.read(accountActionsProvider)->signOut());
  EXPECT_EQ(auth_->signOuts, 1);
  // The stuck key is expected to remain, because its removal threw.
  QStringList expected = kept + personal + QStringList{QStringLiteral("vemba.delivering.y")};
  expected.sort();
  EXPECT_EQ(store_->keys(), expected);
  // The storage failure is logged and not passed on; signOut itself completed normally.
  EXPECT_TRUE(log.contains(QStringLiteral("disk full")));
  store_->stuck.clear();

  // Deletion: the personal flags go too.
  runTask(store_->remove(QStringLiteral("vemba.delivering.y")));
  // The sign-out removed the caches, so the whole set is written again before the deletion is
  // tried.
  seed(*store_, QStringLiteral("u"));
  signIn(QStringLiteral("u"));
  backend_.on("DELETE", QStringLiteral("/v1/me"), BackendReply::status(204));
  runTask(container_.read(accountActionsProvider)->deleteAccount());
  expected = kept;
  expected.sort();
  EXPECT_EQ(store_->keys(), expected);
}

// The server has to confirm the deletion before anything local is touched: on a 500 the caller
// gets the error, and the stored keys and the session stay as they were.
TEST_F(AccountTest, AFailedDeleteKeepsEverything) {
  seed(*store_, QStringLiteral("u"));
  signIn(QStringLiteral("u"));
  // Taken after the sign-in, so anything the sign-in itself stored is part of the baseline.
  const QStringList before = store_->keys();
  backend_.on("DELETE", QStringLiteral("/v1/me"), BackendReply::json(Json{{"error", "no"}}, 500));
  EXPECT_ANY_THROW(runTask(container_.read(accountActionsProvider)->deleteAccount()));
  EXPECT_EQ(store_->keys(), before);
  EXPECT_EQ(auth_->signOuts, 0);
  EXPECT_TRUE(auth_->current());
}

// An identity sign-out that waits until the test lets it go.
class HeldAuthService : public FakeAuthService {
public:
  Completer<> gate;
  // The base class counts the sign-out only after the gate opens, so signOuts stays 0 while a call
  // is held.
  QCoro::Task<> signOut() override {
    co_await gate.future();
    co_await FakeAuthService::signOut();
  }
};

TEST(AccountActionsTest, SignOutIsSingleFlight) {
  auto auth = std::make_shared<HeldAuthService>();
  Container container({authServiceProvider.overrideWithValue(auth), authTokenProvider.overrideWithValue(auth)});
  auth->signInAs(QStringLiteral("u"));
  QTest::qWait(0);
  auto actions = container.read(accountActionsProvider);
  auto first = actions->signOut();
  // Makes sure the first call is under way, or the second could become the one that does the work.
  ASSERT_TRUE(QTest::qWaitFor([&] { return actions->signingOut() && !auth->gate.isCompleted(); }, 5000));
  // The gate is still closed, so this could not finish if it joined the first call or started its
  // own.
  runTask(actions->signOut(SignOutReason::sessionRejected));  // returns at once, signs nothing out
  EXPECT_EQ(auth->signOuts, 0);
  auth->gate.complete();
  runTask(std::move(first));
  EXPECT_EQ(auth->signOuts, 1);
  EXPECT_FALSE(actions->signingOut());
}

// A push step that never finishes.
class SilentPush : public PushController {
public:
  PushState build() override { return PushState{}; }
  QCoro::Task<> signOut() override {
    // Counted before the wait, so the test can tell that the step was reached although it does not
    // end.
    ++calls;
    co_await never.future();
  }
  int calls = 0;
  Completer<> never;
};

// The limit is checked on both sides: at 9,999 ms the push step still holds the sign-out back, and
// 1 ms later, at 10,000, the identity sign-out goes ahead and the failed step is logged.
TEST(AccountActionsTest, ThePushStepGetsTenSecondsAtMost) {
  FakeClock clock;
  auto auth = std::make_shared<FakeAuthService>();
  // Kept under its own type so that calls can be read; the container sees it only as an
  // AccountPush.
  auto push = std::make_shared<SilentPush>();
  Container container({authServiceProvider.overrideWithValue(auth), authTokenProvider.overrideWithValue(auth),
                       accountPushProvider.overrideWithValue(std::shared_ptr<AccountPush>(push))});
  auth->signInAs(QStringLiteral("u"));
  clock.flush();
  DebugLogCapture log;
  // Started without waiting, because the sign-out can only finish once the test moves the clock.
  auto out = testing::start(container.read(accountActionsProvider)->signOut());
  clock.flush();
  EXPECT_EQ(push->calls, 1);
  clock.advance(std::chrono::milliseconds(9999));
  EXPECT_FALSE(out->done);
  EXPECT_EQ(auth->signOuts, 0);
  clock.advance(std::chrono::milliseconds(1));
  clock.flush();
  EXPECT_TRUE(out->done);
  EXPECT_EQ(auth->signOuts, 1);
  EXPECT_TRUE(log.contains(QStringLiteral("[auth] push sign-out failed")));
}

TEST_F(AccountTest, AResumeRefreshesOnlyAnAccessThatIsNotActive) {
  backend_.on("GET", QStringLiteral("/v1/me"), BackendReply::json(meWith("waitlisted")));
  signIn(QStringLiteral("w"));
  EXPECT_EQ(settled(), AccessState::waitlisted);
  auto reads = [&] { return backend_.requestsTo("GET", QStringLiteral("/v1/me")).size(); };
  const qsizetype before = reads();
  // Focus coming back is no resume.
  lifecycle_->move(AppLifecycleState::inactive);
  QTest::qWait(50);
  EXPECT_EQ(reads(), before);
  backend_.on("GET", QStringLiteral("/v1/me"), BackendReply::json(meWith("active")));
  // Going inactive sent nothing; this move to resumed causes the single refresh, as the access is
  // still waitlisted.
  lifecycle_->move(AppLifecycleState::resumed);
  ASSERT_TRUE(eventually([&] { return access().value()->state == AccessState::active; }));
  EXPECT_EQ(reads(), before + 1);
  // The access is active now, so even a full hide and resume must add no request.
  lifecycle_->move(AppLifecycleState::hidden);
  lifecycle_->move(AppLifecycleState::resumed);
  QTest::qWait(50);
  EXPECT_EQ(reads(), before + 1);
}

TEST_F(AccountTest, SignOutForgetsEvenWhenTheIdentitySignOutFails) {
  seed(*store_, QStringLiteral("u"));
  signIn(QStringLiteral("u"));
  auth_->failSignOut = true;
  auto actions = container_.read(accountActionsProvider);
  // The error reaches the caller, yet the caches are already gone and the busy flag is cleared, so
  // a second attempt can run.
  EXPECT_ANY_THROW(runTask(actions->signOut()));
  EXPECT_FALSE(actions->signingOut());
  EXPECT_FALSE(store_->containsKey(QStringLiteral("vemba.access.u")));
  auth_->failSignOut = false;
  runTask(actions->signOut());
  // The fake counts the failed attempt too.
  EXPECT_EQ(auth_->signOuts, 2);
  EXPECT_FALSE(auth_->current());
}

TEST_F(AccountTest, TheJanitorForgetsUserAWhenBSignsIn) {
  backend_.on("GET", QStringLiteral("/v1/me"), BackendReply::json(meWith("active")));
  // Nothing else reads this provider, so the test holds the subscription to its end. The callback
  // is empty because the effects are looked for in the store.
  auto janitor = container_.listen(accountJanitorProvider, [](const std::monostate&) {});
  signIn(QStringLiteral("a"));
  // The janitor must have recorded a as the last account before b arrives, or it could not notice
  // the change of user.
  ASSERT_TRUE(eventually([&] { return store_->getString(AccountData::lastAccountKey) == QStringLiteral("a"); }));
  seed(*store_, QStringLiteral("a"));
  signIn(QStringLiteral("b"));
  ASSERT_TRUE(eventually([&] { return !store_->containsKey(QStringLiteral("vemba.access.a")); }));
  EXPECT_EQ(store_->getString(AccountData::lastAccountKey), QStringLiteral("b"));
  EXPECT_FALSE(store_->containsKey(QStringLiteral("vemba.import.draft.a")));
  EXPECT_FALSE(store_->containsKey(QStringLiteral("vemba.foryou.deck.x")));
  // A change of user forgets what a sign-out does: the caches go, a's personal flags stay.
  EXPECT_TRUE(store_->containsKey(QStringLiteral("vemba.onboarded.a")));
  auth_->setSession(std::nullopt);
  ASSERT_TRUE(eventually([&] {
    // Flushed on each poll, so the container gets to act on the ended session while the test
    // waits.
    container_.flush();
    return !store_->containsKey(AccountData::lastAccountKey);
  }));
}

}  // namespace
}  // namespace vemba
