// The session kept from an earlier run: restored from the keyring alone, then checked with the service.

#include <gtest/gtest.h>

#include "core/network/http_client.h"
#include "features/auth/data/firebase_auth_gateway.h"
#include "features/auth/data/session_store.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/run_task.h"

namespace vemba {
namespace {

using Reply = FakeHttpClient::Reply;

const QString kTokenPath = QStringLiteral("/v1/token");
const QString kLookupPath = QStringLiteral("/v1/accounts:lookup");

// A gateway over a fake network with one session already in its store, as an earlier run would
// have left it. A test adds the replies it needs before it starts the check.
struct KeptRun {
  FakeClock clock;
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  std::shared_ptr<MemorySessionStore> store = std::make_shared<MemorySessionStore>();
  std::shared_ptr<FirebaseAuthGateway> gateway;

  KeptRun() {
    // Saved through the store's own interface before the gateway exists, so restore() finds it the
    // way it would find a real kept session.
    runTask(store->save(StoredSession{QStringLiteral("u-kept"), QStringLiteral("refresh-1")}));
    gateway = std::make_shared<FirebaseAuthGateway>(
        FirebaseAuthConfig{.apiKey = QStringLiteral("key"),
                           .identityToolkitBase = QStringLiteral("https://id.test"),
                           .secureTokenBase = QStringLiteral("https://token.test")},
        http, store);
  }
};

TEST(KeptSession, RestoringReadsOnlyTheKeyring) {
  KeptRun run;
  runTask(run.gateway->restore());
  ASSERT_TRUE(run.gateway->currentUser());
  EXPECT_EQ(run.gateway->currentUser()->uid, QStringLiteral("u-kept"));
  EXPECT_FALSE(run.gateway->currentUser()->email);  // the profile comes with the check
  // An empty request list shows that the uid came from the store and that a start can name its
  // user while offline.
  EXPECT_TRUE(run.http->requests().isEmpty());
}

TEST(KeptSession, NothingKeptRestoresNobodyAndChecksNothing) {
  KeptRun run;
  // Undoes the session saved by the constructor; with nobody restored, the check has nothing to
  // refresh and must end without a request.
  runTask(run.store->clear());
  runTask(run.gateway->restore());
  runTask(run.gateway->confirmRestored());
  EXPECT_FALSE(run.gateway->currentUser());
  EXPECT_TRUE(run.http->requests().isEmpty());
}

// How the check ends, by the service's answer to the token refresh.
TEST(KeptSession, TheCheckKeepsOrForgetsTheSessionByTheServicesAnswer) {
  // A refusal of the refresh token itself ends the session. A lost connection or a 429 says
  // nothing about the token, so in those rows the user stays signed in and the session stays
  // stored, just without a profile.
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
    // The lookup would answer in each row, yet an email is expected in the accepted one alone: a
    // failed refresh must not lead to a profile.
    run.http->on("POST", kLookupPath,
                 Reply::json({{"users", Json::array({{{"localId", "u-kept"}, {"email", "kept@example.com"}}})}}));
    runTask(run.gateway->restore());
    runTask(run.gateway->confirmRestored());
    EXPECT_EQ(run.gateway->currentUser().has_value(), c.signedIn);
    EXPECT_EQ(run.store->stored().has_value(), c.stillKept);
    // The refused row leaves no user whose email could be read.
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
  // Left unawaited on purpose: the task runs up to its first suspension, so its refresh is under
  // way when the token is asked for below.
  auto checking = run.gateway->confirmRestored();
  const std::optional<QString> token = runTask(run.gateway->idToken(false));
  // The check is finished before the run it works on goes out of scope.
  runTask(std::move(checking));
  EXPECT_EQ(token, QStringLiteral("id-1"));
  // A second POST here would mean that the token request had started a refresh of its own.
  EXPECT_EQ(run.http->requestsTo("POST", kTokenPath).size(), 1);
}

}  // namespace
}  // namespace vemba
