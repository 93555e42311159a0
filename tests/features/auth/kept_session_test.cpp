// The session kept from an earlier run: chosen from the preferences' hint, its token read from the keyring
// after the first screen, then checked with the service.

#include <gtest/gtest.h>

#include <functional>

#include "core/async/scheduler.h"
#include "core/network/http_client.h"
#include "features/auth/data/firebase_auth_gateway.h"
#include "features/auth/data/session_store.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/held_session_store.h"
#include "support/in_memory_preference_store.h"
#include "support/run_task.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

using Reply = FakeHttpClient::Reply;

const QString kTokenPath = QStringLiteral("/v1/token");
const QString kLookupPath = QStringLiteral("/v1/accounts:lookup");
const QString kSignInPath = QStringLiteral("/v1/accounts:signInWithIdp");

struct KeptRun {
  FakeClock clock;
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  std::shared_ptr<HeldSessionStore> store = std::make_shared<HeldSessionStore>();
  std::shared_ptr<InMemoryPreferenceStore> preferences = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<FirebaseAuthGateway> gateway;
  QList<std::optional<QString>> published;
  Broadcast<std::optional<GatewayUser>>::Subscription subscription;

  KeptRun() {
    runTask(store->save(StoredSession{QStringLiteral("u-kept"), QStringLiteral("refresh-1")}));
    gateway = std::make_shared<FirebaseAuthGateway>(
        FirebaseAuthConfig{.apiKey = QStringLiteral("key"),
                           .identityToolkitBase = QStringLiteral("https://id.test"),
                           .secureTokenBase = QStringLiteral("https://token.test")},
        http, store, preferences);
    subscription = gateway->userChanges().listen([this](const std::optional<GatewayUser>& user) {
      published << (user ? std::optional<QString>(user->uid) : std::nullopt);
    });
  }

  void hint(const QString& uid) { runTask(preferences->setString(SessionHint::key, uid)); }
  std::optional<QString> hinted() const { return preferences->getString(SessionHint::key); }
  std::optional<QString> uid() const {
    const std::optional<GatewayUser> user = gateway->currentUser();
    return user ? std::optional<QString>(user->uid) : std::nullopt;
  }
  void signInAs(const QString& uid) {
    http->on("POST", kSignInPath,
             Reply::json({{"localId", uid.toStdString()},
                          {"idToken", "id-" + uid.toStdString()},
                          {"refreshToken", "refresh-" + uid.toStdString()},
                          {"expiresIn", "3600"}}));
    runTask(gateway->signInWithIdp(QStringLiteral("id_token=g&providerId=google.com")));
  }
};

TEST(KeptSession, RestoringReadsOnlyTheKeyring) {
  KeptRun run;
  runTask(run.gateway->restore());
  ASSERT_TRUE(run.gateway->currentUser());
  EXPECT_EQ(run.gateway->currentUser()->uid, QStringLiteral("u-kept"));
  EXPECT_FALSE(run.gateway->currentUser()->email);  // the profile comes with the check
  EXPECT_TRUE(run.http->requests().isEmpty());
}

TEST(KeptSession, NothingKeptRestoresNobodyAndChecksNothing) {
  KeptRun run;
  runTask(run.store->clear());
  runTask(run.gateway->restore());
  runTask(run.gateway->confirmRestored());
  EXPECT_FALSE(run.gateway->currentUser());
  EXPECT_TRUE(run.http->requests().isEmpty());
}

// How the check ends, by the service's answer to the token refresh.
TEST(KeptSession, TheCheckKeepsOrForgetsTheSessionByTheServicesAnswer) {
  struct Case {
    const char* what;
    Reply refresh;
    bool signedIn;
    bool stillKept;
    std::optional<QString> email;
  } cases[] = {
      {"accepted", Reply::json({{"id_token", "id-1"}, {"refresh_token", "refresh-1"}, {"expires_in", "3600"}}), true,
       true, QStringLiteral("kept@example.com")},
      {"refused", Reply::json({{"error", {{"message", "INVALID_REFRESH_TOKEN"}}}}, 400), false, false, std::nullopt},
      {"unreachable", Reply::fail(TransportErrorKind::connectionRefused), true, true, std::nullopt},
      {"another failure", Reply::json({{"error", {{"message", "QUOTA_EXCEEDED"}}}}, 429), true, true, std::nullopt},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeptRun run;
    run.http->on("POST", kTokenPath, c.refresh);
    run.http->on("POST", kLookupPath,
                 Reply::json({{"users", Json::array({{{"localId", "u-kept"}, {"email", "kept@example.com"}}})}}));
    runTask(run.gateway->restore());
    runTask(run.gateway->confirmRestored());
    EXPECT_EQ(run.gateway->currentUser().has_value(), c.signedIn);
    EXPECT_EQ(run.store->stored().has_value(), c.stillKept);
    if (run.gateway->currentUser()) {
      EXPECT_EQ(run.gateway->currentUser()->email, c.email);
    }
  }
}

// A request that needs a token while the check runs shares its refresh.
TEST(KeptSession, ARequestDuringTheCheckSharesItsRefresh) {
  KeptRun run;
  run.http->on("POST", kTokenPath,
               Reply::json({{"id_token", "id-1"}, {"refresh_token", "refresh-1"}, {"expires_in", "3600"}}));
  run.http->on("POST", kLookupPath, Reply::json({{"users", Json::array({{{"localId", "u-kept"}}})}}));
  runTask(run.gateway->restore());
  auto checking = run.gateway->confirmRestored();
  const std::optional<QString> token = runTask(run.gateway->idToken(false));
  runTask(std::move(checking));
  EXPECT_EQ(token, QStringLiteral("id-1"));
  EXPECT_EQ(run.http->requestsTo("POST", kTokenPath).size(), 1);
}

// The first screen is chosen from the hint: no keyring read, no request; a request that needs a token waits
// until the keyring is read (after the first frame) and then refreshes once.
TEST(KeptSession, TheHintSignsInAtOnceAndTokensWaitForTheKeyring) {
  KeptRun run;
  run.hint(QStringLiteral("u-kept"));
  run.http->on("POST", kTokenPath,
               Reply::json({{"id_token", "id-1"}, {"refresh_token", "refresh-1"}, {"expires_in", "3600"}}));
  run.gateway->restoreFromHint();
  EXPECT_EQ(run.uid(), QStringLiteral("u-kept"));
  auto token = testing::start(run.gateway->idToken(false));
  Scheduler::drain();
  EXPECT_FALSE(token->done);
  EXPECT_EQ(run.store->loads(), 0);
  EXPECT_TRUE(run.http->requests().isEmpty());

  runTask(run.gateway->restore());
  Scheduler::drain();
  ASSERT_TRUE(token->done);
  EXPECT_EQ(*token->value, QStringLiteral("id-1"));
  EXPECT_EQ(run.store->loads(), 1);
  EXPECT_EQ(run.http->requestsTo("POST", kTokenPath).size(), 1);
  EXPECT_EQ(run.uid(), QStringLiteral("u-kept"));
}

// What the keyring read after the first frame makes of the hint (or of its absence). Nothing is sent.
TEST(KeptSession, TheKeyringReadSettlesWhatTheHintSaid) {
  struct Case {
    const char* what;
    std::optional<QString> hint;
    std::optional<QString> kept;  // the uid of the session in the keyring
    bool lasting;
    std::optional<QString> signedIn;
    std::optional<QString> hintAfter;
    QList<std::optional<QString>> published;
  } cases[] = {
      {"the hinted user's session", QStringLiteral("u-kept"), QStringLiteral("u-kept"), true, QStringLiteral("u-kept"),
       QStringLiteral("u-kept"), {}},
      {"an empty keyring: signed out", QStringLiteral("u-kept"), std::nullopt, true, std::nullopt, std::nullopt,
       {std::nullopt}},
      {"another user's session: signed out, theirs left", QStringLiteral("u-kept"), QStringLiteral("u-other"), true,
       std::nullopt, std::nullopt, {std::nullopt}},
      {"no hint, a session of an older install", std::nullopt, QStringLiteral("u-kept"), true, QStringLiteral("u-kept"),
       QStringLiteral("u-kept"), {QStringLiteral("u-kept")}},
      {"no hint, a keyring for this run only", std::nullopt, QStringLiteral("u-kept"), false, QStringLiteral("u-kept"),
       std::nullopt, {QStringLiteral("u-kept")}},
      {"no hint, nothing kept", std::nullopt, std::nullopt, true, std::nullopt, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeptRun run;
    runTask(run.store->clear());
    if (c.kept) runTask(run.store->save(StoredSession{*c.kept, QStringLiteral("refresh-1")}));
    run.store->setLasting(c.lasting);
    if (c.hint) run.hint(*c.hint);
    run.gateway->restoreFromHint();
    EXPECT_EQ(run.uid(), c.hint);
    runTask(run.gateway->restore());
    Scheduler::drain();
    EXPECT_EQ(run.uid(), c.signedIn);
    EXPECT_EQ(run.hinted(), c.hintAfter);
    EXPECT_EQ(run.published, c.published);
    // The keyring keeps what it held: a wrong hint signs out but deletes nobody's session.
    EXPECT_EQ(run.store->stored() ? std::optional<QString>(run.store->stored()->uid) : std::nullopt, c.kept);
    EXPECT_TRUE(run.http->requests().isEmpty());
  }
}

// The hint names the user whose session the keyring took, and goes with the session.
TEST(KeptSession, TheHintFollowsSignInsSignOutsAndDeletion) {
  KeptRun run;
  runTask(run.store->clear());
  run.signInAs(QStringLiteral("u-ada"));
  EXPECT_EQ(run.hinted(), QStringLiteral("u-ada"));
  run.signInAs(QStringLiteral("u-bob"));
  EXPECT_EQ(run.hinted(), QStringLiteral("u-bob"));
  runTask(run.gateway->signOut());
  EXPECT_EQ(run.hinted(), std::nullopt);
  EXPECT_FALSE(run.store->stored());

  run.signInAs(QStringLiteral("u-cy"));
  run.http->on("POST", QStringLiteral("/v1/accounts:delete"), Reply::json(Json::object()));
  runTask(run.gateway->deleteUser());
  EXPECT_EQ(run.hinted(), std::nullopt);
  EXPECT_FALSE(run.store->stored());

  // A keyring that went missing keeps the session for this run only: no hint promises it to the next.
  run.hint(QStringLiteral("u-cy"));
  run.store->setLasting(false);
  run.signInAs(QStringLiteral("u-dee"));
  EXPECT_EQ(run.hinted(), std::nullopt);
}

// A sign-out or a sign-in while the keyring is still being read wins over the read's late answer.
TEST(KeptSession, WhatTheUserDidDuringTheKeyringReadWins) {
  struct Case {
    const char* what;
    std::optional<QString> hint;
    std::function<void(KeptRun&)> meanwhile;
    std::optional<QString> signedIn;
    std::optional<QString> hintAfter;
  } cases[] = {
      {"signed out from the hinted home", QStringLiteral("u-kept"),
       [](KeptRun& run) { runTask(run.gateway->signOut()); }, std::nullopt, std::nullopt},
      {"signed in on the login screen of an older install", std::nullopt,
       [](KeptRun& run) { run.signInAs(QStringLiteral("u-new")); }, QStringLiteral("u-new"), QStringLiteral("u-new")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeptRun run;
    if (c.hint) run.hint(*c.hint);
    run.gateway->restoreFromHint();
    auto token = testing::start(run.gateway->idToken(false));
    run.store->hold();
    auto reading = testing::start(run.gateway->restore());
    Scheduler::drain();
    c.meanwhile(run);
    run.store->release();
    Scheduler::drain();
    ASSERT_TRUE(reading->done);
    EXPECT_FALSE(reading->error);
    EXPECT_EQ(run.uid(), c.signedIn);
    EXPECT_EQ(run.hinted(), c.hintAfter);
    ASSERT_TRUE(token->done);
    EXPECT_EQ(*token->value, std::nullopt);  // asked for the session that was given up, or for nobody
    EXPECT_TRUE(run.http->requestsTo("POST", kTokenPath).isEmpty());
  }
}

}  // namespace
}  // namespace vemba
