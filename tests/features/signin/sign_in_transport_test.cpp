/*
 * Takes one phone sign-in from start to saved session through the notifier, with no sheet
 * involved. The scripted stages are served over HTTP, and the test alternates between an action
 * and a wait for the step it leads to. The code can be sent only after the first wait, when the
 * run has asked for it.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "core/network/api_providers.h"
#include "features/auth/domain/auth_providers.h"
#include "features/signin/presentation/browser_sign_in_notifier.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/scripted_tokens.h"
#include "support/sign_in_backend.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

// The whole phone sign-in over the real transport: the app's API client against a back-end on
// 127.0.0.1, the app's timers on virtual time, moved on while the replies travel.
TEST(SignInTransport, PhoneStartCodeAskedCodeSentSessionSavedDone) {
  // The clock and both back-end objects are declared before the container, so they outlive it.
  FakeClock clock;
  FakeBackend server;
  SignInBackend backend;
  SignInStage opening;
  opening.narration = QStringLiteral("Typing the number");
  SignInStage code;
  code.after = 2s;
  code.status = QStringLiteral("waiting_user");
  code.cardId = QStringLiteral("c-otp");
  code.kind = QStringLiteral("secret");
  code.secret = QStringLiteral("otp");
  SignInStage done;
  done.after = 2s;
  done.status = QStringLiteral("done");
  done.savesSession = QStringLiteral("swiggy.com");
  backend.script({opening, code, done});
  backend.serveOn(server);
  Container container({authTokenProvider.overrideWithValue(std::make_shared<ScriptedTokens>()),
                       apiBaseUrlProvider.overrideWithValue(server.url().toString(QUrl::StripTrailingSlash)),
                       currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); })});
  auto step = [&] { return container.read(browserSignInProvider(QStringLiteral("swiggy"))).step; };
  auto until = [&](SignInStep wanted) {
    // qWaitFor runs the event loop, so replies can arrive, and each check adds 100 ms of fake
    // time. A 2 s stage thus takes at least 20 checks; the 10000 is a limit in real milliseconds.
    return QTest::qWaitFor(
        [&] {
          clock.advance(100ms);
          return step() == wanted;
        },
        10000);
  };

  auto flow = container.read(browserSignInProvider(QStringLiteral("swiggy")).notifier());
  // Started without waiting for its end, since the clock moves only inside until().
  testing::start(flow->start(SignInMethod::phone, BrowserSignInNotifier::StartInput{.phone = QStringLiteral("+91 98765 43210")}));
  ASSERT_TRUE(until(SignInStep::needsCode));
  EXPECT_EQ(container.read(browserSignInProvider(QStringLiteral("swiggy"))).maskedPhone(), "•••• 3210");
  // The country prefix and blanks are gone: "+91 98765 43210" is sent as ten digits.
  EXPECT_EQ(backend.starts()[0]["details"], (Json{{"Mobile number", "9876543210"}}));
  EXPECT_TRUE(server.requestsTo("POST", "/v1/tasks")[0].header("authorization").startsWith("Bearer "));

  testing::start(flow->submitCode(QStringLiteral("4821"), false));
  ASSERT_TRUE(until(SignInStep::done));
  EXPECT_EQ(backend.answers()[0]["body"], (Json{{"choice", "answer"}, {"answer", "4821"}}));
}

}  // namespace
}  // namespace vemba
