#include <gtest/gtest.h>

#include "core/utils/debug_log.h"
#include "features/signin/presentation/sign_in_entries.h"
#include "sign_in_fixture.h"

namespace vemba::signin_test {
namespace {

using Input = BrowserSignInNotifier::StartInput;
using Step = SignInStep;

SignInStage running(std::chrono::milliseconds after, const char* narration) {
  SignInStage s;
  s.after = after;
  s.narration = QString::fromUtf8(narration);
  return s;
}
SignInStage asking(std::chrono::milliseconds after, const char* card, const char* kind, const char* secret,
                   const char* question) {
  SignInStage s;
  s.after = after;
  s.status = QStringLiteral("waiting_user");
  s.cardId = QString::fromUtf8(card);
  s.kind = QString::fromUtf8(kind);
  if (secret) s.secret = QString::fromUtf8(secret);
  if (question) s.question = QString::fromUtf8(question);
  return s;
}
SignInStage ending(std::chrono::milliseconds after, const char* status, const char* savesSite = nullptr) {
  SignInStage s;
  s.after = after;
  s.status = QString::fromUtf8(status);
  if (savesSite) s.savesSession = QString::fromUtf8(savesSite);
  return s;
}

using SignInFlow = SignInFixture;

TEST_F(SignInFlow, PasswordStartThenCodeThenSavedSessionIsDone) {
  backend.script({running(0ms, "Opening the log-in page"), asking(3s, "c-code", "secret", "otp", "Enter the OTP"),
                  running(1s, "Entering the code"), ending(3s, "done", "www.myntra.com")});
  serve();
  testing::start(flow().start(SignInMethod::password,
                              Input{.account = QStringLiteral(" ana@example.com "), .password = QStringLiteral(" pw "),
                                    .save = true}));
  clock.flush();
  ASSERT_EQ(backend.starts().size(), 1);
  const Json body = backend.starts()[0];
  EXPECT_EQ(body["details"], (Json{{"Email or mobile number", "ana@example.com"}}));
  EXPECT_EQ(body["login"], (Json{{"username", "ana@example.com"}, {"password", " pw "}, {"save", true}}))
      << "the password goes as typed";
  EXPECT_EQ(body["keepSignIn"], true);
  EXPECT_EQ(state().conversationId, "conv-1");

  clock.advance(5s);
  ASSERT_EQ(state().step, Step::needsCode);
  EXPECT_LE(firstAt(Step::needsCode), 3000 + 2000) << "a question shows within one poll of being asked";
  EXPECT_EQ(state().question, "Enter the OTP");
  EXPECT_EQ(state().secret, "otp");

  testing::start(flow().submitCode(QStringLiteral(" A1b2C3 "), true));
  clock.flush();
  ASSERT_EQ(backend.answers().size(), 1);
  EXPECT_EQ(backend.answers()[0]["body"], (Json{{"choice", "answer"}, {"answer", "A1b2C3"}}))
      << "keeping applies to a password only";
  clock.advance(10s);
  EXPECT_EQ(state().step, Step::done);
  EXPECT_EQ(narrations(), (QStringList{"Opening Myntra", "Opening the log-in page", "Checking the code",
                                       "Entering the code", "Checking you're signed in to Myntra"}));

  const auto started = events(QStringLiteral("browser_app_sign_in_started"));
  ASSERT_EQ(started.size(), 1);
  EXPECT_EQ(*started[0].properties, (Json{{"app", "myntra"}, {"method", "password"}, {"saved", false}, {"keep", true}}));
  EXPECT_EQ(results(), QStringList{"done"});
  const Json done = *events(QStringLiteral("browser_app_sign_in_result"))[0].properties;
  EXPECT_TRUE(done.contains("connected_at") && done.contains("$set_once"));
  EXPECT_GT(done["duration_seconds"].get<double>(), 8.0);
}

}  // namespace
}  // namespace vemba::signin_test
