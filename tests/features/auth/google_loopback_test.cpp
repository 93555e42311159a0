// The installed-app Google flow end to end on loopback: a fake browser and a fake Google token
// endpoint on one side, the real auth emulator on the other.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include "features/auth/data/firebase_auth_gateway.h"
#include "features/auth/data/google_sign_in_flow.h"
#include "support/auth_emulator.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

// Runs the real flow with both ends played by the test. The flow hands its page address to browse,
// which records the challenge, state and redirect address; the test then sends the redirect to the
// flow's local listener, the fake token endpoint checks the exchange, and the gateway signs in at
// the emulator.
class GoogleLoopbackTest : public ::testing::Test {
protected:
  void SetUp() override {
    emulator_ = AuthEmulator::shared();
    REQUIRE_PEER(emulator_, AuthEmulator::error());
    // The emulator is shared between tests, so accounts left by an earlier one have to be dropped
    // first.
    emulator_->reset();
    http_ = std::shared_ptr<HttpClient>(HttpClient::create());
    gateway_ =
        std::make_shared<FirebaseAuthGateway>(emulator_->config(), http_, std::make_shared<MemorySessionStore>());
    // Google's token endpoint: the code it issued, and the verifier matching the challenge it saw.
    google_.on("POST", QStringLiteral("/token"), [this](const BackendRequest& r) {
      const QUrlQuery form(QString::fromUtf8(r.body));
      const QString verifier = form.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded);
      // This is the PKCE check: the verifier is hashed again and must give the challenge from the
      // sign-in page. A wrong code or verifier gets a 400 with invalid_grant.
      if (form.queryItemValue(QStringLiteral("code")) != QLatin1String("the-code") ||
          codeChallengeS256(verifier) != challenge_)
        return BackendReply::json(Json{{"error", "invalid_grant"}, {"error_description", "bad verifier"}}, 400);
      return BackendReply::json(Json{
          {"id_token",
           AuthEmulator::googleIdToken(QStringLiteral("g-lo"), QStringLiteral("lo@example.com"), QStringLiteral("Lo"))
               .toStdString()},
          {"access_token", "ya29.x"}});
    });
    // Both endpoints lie on the fake backend, but only the token one is requested: browse reads
    // the sign-in address without loading it.
    GoogleOAuthConfig config{.clientId = QStringLiteral("desktop-client"),
                             .clientSecret = QString(),
                             .authorizationEndpoint = google_.url(QStringLiteral("/auth")).toString(),
                             .tokenEndpoint = google_.url(QStringLiteral("/token")).toString()};
    steps_ = std::make_shared<LoopbackGoogleSteps>(
        config, http_, [this](QUrl url) { return browse(url); }, gateway_);
    flow_ = std::make_shared<GoogleSignInFlow>(steps_);
  }

  // The browser: remembers the page it was sent to and, when told, follows the redirect back.
  QCoro::Task<bool> browse(QUrl url) {
    // Does not follow the redirect itself, so each test decides when to come back and with which
    // values. A filled state_ is the tests' sign that this has run and that redirect_ and
    // challenge_ are set too.
    const QUrlQuery query(url);
    challenge_ = query.queryItemValue(QStringLiteral("code_challenge"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    // The address is percent-encoded inside the query and must be decoded before it can be used as
    // a URL.
    redirect_ = QUrl(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    state_ = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    co_return true;
  }
  // The redirect as Google would send it; gives the status the listener answered.
  int comeBack(const QString& state, const QString& code = QStringLiteral("the-code")) {
    // The status says only that the listener accepted the redirect. With a wrong verifier it is
    // still 200, and the sign-in fails afterwards at the token endpoint.
    return redirectWith({{QStringLiteral("state"), state}, {QStringLiteral("code"), code}}).status;
  }
  struct Page {
    int status = 0;
    QString body;
  };
  Page redirectWith(const QList<std::pair<QString, QString>>& items) {
    QUrl url = redirect_;
    QUrlQuery query;
    for (const auto& [name, value] : items) query.addQueryItem(name, value);
    url.setQuery(query);
    QNetworkReply* reply = browser_.get(QNetworkRequest(url));
    // The listener runs in this same process, so the event loop must keep turning for it to
    // answer.
    EXPECT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000));
    // Without an HTTP answer the attribute is empty and the status becomes 0, which is what a
    // closed listener gives.
    Page page{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QString::fromUtf8(reply->readAll())};
    // Qt leaves a finished reply to the caller, so it is freed here once its body has been read.
    delete reply;
    return page;
  }

  AuthEmulator* emulator_ = nullptr;
  FakeBackend google_;
  QNetworkAccessManager browser_;
  std::shared_ptr<HttpClient> http_;
  std::shared_ptr<FirebaseAuthGateway> gateway_;
  std::shared_ptr<LoopbackGoogleSteps> steps_;
  std::shared_ptr<GoogleSignInFlow> flow_;
  QString challenge_, state_;
  QUrl redirect_;
};

TEST_F(GoogleLoopbackTest, SignsInThroughTheBrowserAndRefusesAWrongState) {
  auto outcome = testing::start(flow_->signIn());
  ASSERT_TRUE(QTest::qWaitFor([this] { return !state_.isEmpty(); }, 5000));
  EXPECT_EQ(redirect_.host(), QStringLiteral("127.0.0.1"));
  // The wrong state is refused without ending the attempt, so the genuine redirect that follows
  // still succeeds.
  EXPECT_EQ(comeBack(QStringLiteral("forged")), 400);  // someone else's redirect
  EXPECT_FALSE(outcome->done);
  EXPECT_EQ(comeBack(state_), 200);
  ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->done; }, 10000));
  EXPECT_FALSE(outcome->error);
  ASSERT_TRUE(gateway_->currentUser());
  EXPECT_EQ(gateway_->currentUser()->email, QStringLiteral("lo@example.com"));
  // One exchange only: the forged redirect must not have reached the token endpoint.
  ASSERT_EQ(google_.requestsTo("POST", QStringLiteral("/token")).size(), 1);
}

TEST_F(GoogleLoopbackTest, AWrongVerifierFailsWithTheProvidersWords) {
  auto outcome = testing::start(flow_->signIn());
  ASSERT_TRUE(QTest::qWaitFor([this] { return !state_.isEmpty(); }, 5000));
  // Replaced after the flow has sent its own challenge, so the verifier it posts no longer
  // matches.
  challenge_ = QStringLiteral("not-the-challenge");
  EXPECT_EQ(comeBack(state_), 200);
  ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->done; }, 10000));
  ASSERT_TRUE(outcome->error);
  EXPECT_FALSE(gateway_->currentUser());
}

// The browser always gets a page saying how the sign-in ended, also when the sign-in ends at once.
TEST_F(GoogleLoopbackTest, TheBrowserIsToldHowTheSignInEndedInEveryCase) {
  // A refusal by the user counts as a cancel, so it is neither an error nor a sign-in; another
  // provider error makes the flow fail.
  struct Case {
    QString error;  // empty: Google sent the code
    QString page;
    bool fails;
    bool signedIn;
  } cases[] = {
      {QString(), QStringLiteral("Signed in with Google."), false, true},
      {QStringLiteral("access_denied"), QStringLiteral("Sign-in was cancelled."), false, false},
      {QStringLiteral("server_error"), QStringLiteral("Google sign-in didn't work."), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.toStdString());
    // Left over from the previous case, the old state would end the wait below before the new
    // attempt has opened its page.
    state_.clear();
    // The first case signs in, which would otherwise make the later signedIn checks see its user.
    if (gateway_->currentUser()) runTask(gateway_->signOut());
    auto outcome = testing::start(flow_->signIn());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !state_.isEmpty(); }, 5000));
    QList<std::pair<QString, QString>> items = {{QStringLiteral("state"), state_}};
    // A redirect carries either a code or an error, never both.
    items.append(c.error.isEmpty() ? std::pair(QStringLiteral("code"), QStringLiteral("the-code"))
                                   : std::pair(QStringLiteral("error"), c.error));
    const Page page = redirectWith(items);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains(c.page)) << page.body.toStdString();
    EXPECT_TRUE(page.body.contains(QStringLiteral("You can close this tab"))) << page.body.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->done; }, 10000));
    EXPECT_EQ(bool(outcome->error), c.fails);
    EXPECT_EQ(gateway_->currentUser().has_value(), c.signedIn);
  }
}

// A cancel ends the flow without an error and without a user, so a caller has nothing to report.
TEST_F(GoogleLoopbackTest, ClosingTheWaitingStateIsASilentCancel) {
  auto outcome = testing::start(flow_->signIn());
  ASSERT_TRUE(QTest::qWaitFor([this] { return !state_.isEmpty(); }, 5000));
  steps_->cancel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->done; }, 5000));
  EXPECT_FALSE(outcome->error);
  EXPECT_FALSE(gateway_->currentUser());
  EXPECT_NE(comeBack(state_), 200);  // the listener is gone
}

TEST_F(GoogleLoopbackTest, FiveMinutesWithoutARedirectEndAsACancel) {
  // Created before the flow starts, so that the flow's time limit runs on this clock.
  FakeClock clock;
  auto outcome = testing::start(flow_->signIn());
  ASSERT_TRUE(QTest::qWaitFor([this] { return !state_.isEmpty(); }, 5000));
  // Stops at 299,999 ms, where the flow must still be waiting; the next millisecond completes the
  // five minutes.
  clock.advance(std::chrono::minutes(5) - std::chrono::milliseconds(1));
  EXPECT_FALSE(outcome->done);
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->done; }, 5000));
  EXPECT_FALSE(outcome->error);
  EXPECT_FALSE(gateway_->currentUser());
}

}  // namespace
}  // namespace vemba
