// The gateway and the service against the real Firebase Authentication emulator.

#include <gtest/gtest.h>

#include "core/async/scheduler.h"
#include "core/utils/debug_log.h"
#include "features/auth/data/app_auth_service.h"
#include "features/auth/data/firebase_auth_gateway.h"
#include "features/auth/data/google_sign_in_flow.h"
#include "features/auth/data/session_store.h"
#include "support/auth_emulator.h"
#include "support/run_task.h"

namespace vemba {
namespace {

// Google's side played by a fixed unsigned ID token; the identity service side is the emulator.
class TokenSteps : public GoogleSignInSteps {
public:
  // The gateway is held weakly because it is itself handed the flow that is built on these steps;
  // a shared pointer back could close a ring of owners that never lets go.
  TokenSteps(QString idToken, std::weak_ptr<FirebaseAuthGateway> gateway)
      : idToken_(std::move(idToken)), gateway_(std::move(gateway)) {}
  QCoro::Task<std::optional<GoogleTokens>> signIn() override { co_return GoogleTokens{idToken_, QString()}; }
  // Takes the place of the browser flow's last step: the fixed token is posted to the gateway as a
  // form body naming google.com as provider, so what follows is the gateway's real exchange with
  // the emulator.
  QCoro::Task<> signInWithCredential(GoogleTokens tokens) override {
    // The local shared pointer keeps the gateway alive while this coroutine is suspended below.
    auto gateway = gateway_.lock();
    co_await gateway->signInWithIdp(QStringLiteral("id_token=") + tokens.idToken +
                                    QStringLiteral("&providerId=google.com"));
  }
  QCoro::Task<> signInWithProvider() override { co_return; }
  bool hasCurrentUser() const override { return gateway_.lock()->currentUser().has_value(); }
  QCoro::Task<> signOut() override { co_return; }

private:
  QString idToken_;
  std::weak_ptr<FirebaseAuthGateway> gateway_;
};

// One start of the app. Members are destroyed in reverse order, so the subscription goes before
// the list its listener appends to, and the service before the gateway.
struct AppRun {
  std::shared_ptr<FirebaseAuthGateway> gateway;
  std::shared_ptr<AppAuthService> service;
  QList<std::optional<AuthSession>> published;
  Broadcast<std::optional<AuthSession>>::Subscription subscription;
};

class IdentityEmulatorTest : public ::testing::Test {
protected:
  void SetUp() override {
    emulator_ = AuthEmulator::shared();
    REQUIRE_PEER(emulator_, AuthEmulator::error());
    // The emulator is shared between tests, so it is reset before each one.
    emulator_->reset();
  }

  // A new start of the app over the same keyring.
  std::unique_ptr<AppRun> startApp(const QString& googleToken = {}) {
    // The run lives on the heap because the listener below keeps its raw address, which must stay
    // the same when the run is handed to the caller.
    auto run = std::make_unique<AppRun>();
    run->gateway = std::make_shared<FirebaseAuthGateway>(emulator_->config(),
                                                         std::shared_ptr<HttpClient>(HttpClient::create()), store_);
    // The flow can be set only now, since its steps need a gateway that already exists. Restarts
    // pass no Google token, as they never sign in through this flow.
    run->gateway->setGoogleFlow(
        std::make_shared<GoogleSignInFlow>(std::make_shared<TokenSteps>(googleToken, run->gateway)));
    // The kept session is restored and checked before the service exists, and the listener comes
    // last. So published holds what changes after the start, not the restored session itself.
    runTask(run->gateway->restore());
    runTask(run->gateway->confirmRestored());  // as the app does once its first screen is painted
    run->service = std::make_shared<AppAuthService>(run->gateway);
    run->subscription =
        run->service->changes().listen([r = run.get()](const std::optional<AuthSession>& s) { r->published << s; });
    return run;
  }

  // Runs what the scheduler still holds, so that events on their way to the listener have arrived
  // before a test counts them.
  static void settle() { Scheduler::drain(); }

  AuthEmulator* emulator_ = nullptr;
  // Stands for the keyring and is passed to each run the test starts, which is how a session
  // survives from one to the next. Each test gets a new fixture and so begins with an empty one.
  std::shared_ptr<MemorySessionStore> store_ = std::make_shared<MemorySessionStore>();
};

TEST_F(IdentityEmulatorTest, SignInRefreshRestartSignOut) {
  // Capturing begins before the first start, so the search for tokens at the end covers the whole
  // life of the session.
  DebugLogCapture log;
  auto run = startApp(
      AuthEmulator::googleIdToken(QStringLiteral("g-ada"), QStringLiteral("ada@example.com"), QStringLiteral("Ada")));
  EXPECT_FALSE(run->service->current());

  runTask(run->service->signInWithGoogle());
  settle();
  ASSERT_TRUE(run->gateway->currentUser());
  ASSERT_TRUE(run->service->current());
  const QString uid = run->service->current()->uid;
  EXPECT_FALSE(uid.isEmpty());
  EXPECT_EQ(run->service->current()->email, QStringLiteral("ada@example.com"));
  EXPECT_EQ(run->service->current()->displayName, QStringLiteral("Ada"));
  ASSERT_EQ(run->published.size(), 1);  // the gateway's event and the flow's end announce one session
  EXPECT_EQ(run->published[0]->uid, uid);
  ASSERT_TRUE(store_->stored());
  EXPECT_EQ(store_->stored()->uid, uid);

  // A refreshed token is a new token, and publishes nothing.
  const std::optional<QString> first = runTask(run->service->idToken());
  const std::optional<QString> forced = runTask(run->service->idToken(true));
  settle();
  ASSERT_TRUE(first && forced);
  EXPECT_EQ(run->published.size(), 1);
  EXPECT_EQ(runTask(run->service->idToken()), forced);  // cached until it nears its end

  // Concurrent forced refreshes share one request.
  auto both = [](std::shared_ptr<AppAuthService> service) -> QCoro::Task<bool> {
    // Both tasks are created before either is awaited. A QCoro task starts running when it is
    // called, so the second call finds the first refresh under way; awaiting in between would make
    // two refreshes in a row.
    auto a = service->idToken(true);
    auto b = service->idToken(true);
    const std::optional<QString> first = co_await std::move(a);
    const std::optional<QString> second = co_await std::move(b);
    // Two failed refreshes would also compare equal, so the first must hold a token.
    co_return first&& first == second;
  };
  EXPECT_TRUE(runTask(both(run->service)));

  // The next start comes back signed in as the same user, with the profile read again.
  const QString refreshToken = store_->stored()->refreshToken;
  // With no Google token given, the user can come only from the shared store.
  auto again = startApp();
  ASSERT_TRUE(again->service->current());
  EXPECT_EQ(again->service->current()->uid, uid);
  EXPECT_EQ(again->service->current()->email, QStringLiteral("ada@example.com"));

  runTask(again->service->signOut());
  settle();
  EXPECT_FALSE(again->service->current());
  EXPECT_FALSE(store_->stored());
  // The one event is the sign-out; the restored session came before this run's listener.
  ASSERT_EQ(again->published.size(), 1);
  EXPECT_FALSE(again->published[0]);
  EXPECT_EQ(runTask(again->service->idToken()), std::nullopt);
  EXPECT_FALSE(startApp()->service->current());

  // No token of any kind reached a log line.
  for (const QString& line : log.lines()) {
    for (const QString& secret : {*first, *forced, refreshToken})
      EXPECT_FALSE(line.contains(secret)) << line.toStdString();
  }
}

TEST_F(IdentityEmulatorTest, DeleteRemovesTheAccount) {
  auto run = startApp(
      AuthEmulator::googleIdToken(QStringLiteral("g-bo"), QStringLiteral("bo@example.com"), QStringLiteral("Bo")));
  runTask(run->service->signInWithGoogle());
  // The uid is copied first because the service has no session left to ask once the account is
  // gone.
  const QString uid = run->service->current()->uid;
  EXPECT_TRUE(emulator_->hasUser(uid));
  // Deletion goes to the gateway directly, so the checks after it also show that the service
  // follows the gateway's state.
  runTask(run->gateway->deleteUser());
  EXPECT_FALSE(emulator_->hasUser(uid));
  EXPECT_FALSE(run->service->current());
  EXPECT_FALSE(store_->stored());
}

TEST_F(IdentityEmulatorTest, ADisabledAccountIsSignedOut) {
  DebugLogCapture log;
  auto run = startApp(
      AuthEmulator::googleIdToken(QStringLiteral("g-cy"), QStringLiteral("cy@example.com"), QStringLiteral("Cy")));
  runTask(run->service->signInWithGoogle());
  settle();
  const QString uid = run->service->current()->uid;
  // The change is made on the server side alone; the app learns of it at its next refresh, which
  // the forced call below brings about.
  emulator_->disableUser(uid);

  EXPECT_EQ(runTask(run->service->idToken(true)), std::nullopt);
  settle();
  EXPECT_FALSE(run->service->current());
  EXPECT_FALSE(store_->stored());
  // Entry 0 is the sign-in and entry 1 the empty session that tells listeners it ended.
  ASSERT_EQ(run->published.size(), 2);
  EXPECT_FALSE(run->published[1]);
  EXPECT_TRUE(log.contains(QStringLiteral("USER_DISABLED")));
}

TEST_F(IdentityEmulatorTest, AKeptSessionOfADisabledAccountIsDroppedAtStart) {
  auto run = startApp(
      AuthEmulator::googleIdToken(QStringLiteral("g-di"), QStringLiteral("di@example.com"), QStringLiteral("Di")));
  runTask(run->service->signInWithGoogle());
  // The account is disabled after the sign-in has filled the store, so the next start restores a
  // session the service will refuse. The check inside startApp is what drops it.
  emulator_->disableUser(run->service->current()->uid);
  EXPECT_FALSE(startApp()->service->current());
  EXPECT_FALSE(store_->stored());
}

}  // namespace
}  // namespace vemba
