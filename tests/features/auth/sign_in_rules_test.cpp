/*
 * Pins down the sign-in decisions that need neither a browser nor a server. The first tests feed
 * tables of error texts and codes to the classifiers, which decide whether a failure is a quiet
 * cancel, whether the provider flow should be tried instead, and what the user reads. The nonce
 * test covers the helpers of the Apple flow, sampling the random one many times. The last two
 * build an AppAuthService, once over a gateway that gains its Google flow midway and once over
 * none, and ask what it offers.
 */
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include "core/container/state_error.h"
#include "features/auth/data/app_auth_service.h"
#include "features/auth/data/apple_sign_in_flow.h"
#include "features/auth/data/firebase_auth_gateway.h"
#include "features/auth/data/google_sign_in_flow.h"
#include "features/auth/data/session_store.h"
#include "features/auth/domain/sign_in_classifiers.h"
#include "support/run_task.h"

namespace vemba {
namespace {

// The word alone does not decide: "The user CANCELED the flow" counts, in capitals too, while
// "canceled: database locked" and "cancelled by user" do not. A text wrongly taken for a cancel
// would hide a real failure from the user, so the false rows matter as much as the true ones.
TEST(SignInClassifiers, CancelTexts) {
  const std::pair<const char*, bool> cases[] = {
      {"sign_in_canceled", true}, {"auth/popup-closed-by-user", true},  {"cancelled-popup-request", true},
      {"12501: ", true},          {"The user CANCELED the flow", true}, {"canceled: database locked", false},
      {"network_error", false},   {"cancelled by user", false},         {"", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(isBenignSignInCancel(QString::fromUtf8(text)), expected) << text;
}

// The sign of a recoverable failure may stand in any of the three parts of the error: the code in
// the first two rows, the second part for DEVELOPER_ERROR, the third for "7: timeout". A plain
// access_denied must not start another flow, since that is an answer and not a breakdown.
TEST(SignInClassifiers, FallbackToTheProviderFlow) {
  const std::pair<PlatformError, bool> cases[] = {
      {{QStringLiteral("network_error"), std::nullopt, std::nullopt}, true},
      {{QStringLiteral("sign_in_failed"), QStringLiteral("x"), std::nullopt}, true},
      {{QStringLiteral("x"), QStringLiteral("DEVELOPER_ERROR"), std::nullopt}, true},
      {{QStringLiteral("x"), std::nullopt, QStringLiteral("7: timeout")}, true},
      {{QStringLiteral("access_denied"), QStringLiteral("no"), std::nullopt}, false},
  };
  for (const auto& [error, expected] : cases)
    EXPECT_EQ(shouldFallBackToFirebaseProvider(error), expected) << error.text().toStdString();
  EXPECT_TRUE(shouldFallBackForText(QStringLiteral("Returned no ID token")));
  EXPECT_TRUE(shouldFallBackForText(QStringLiteral("bad SHA-1")));
  EXPECT_FALSE(shouldFallBackForText(QStringLiteral("quota")));
  for (const char* code : {"canceled", "web-context-canceled", "popup-closed-by-user"})
    EXPECT_TRUE(isCancelAuthCode(QString::fromLatin1(code)));
  // Unlike the free texts above, these codes are matched with their case.
  EXPECT_FALSE(isCancelAuthCode(QStringLiteral("CANCELED")));
}

TEST(SignInClassifiers, DescribedFailures) {
  EXPECT_EQ(describeSignInFailure({QStringLiteral("network_error"), std::nullopt, std::nullopt}),
            QStringLiteral("Network error talking to Google. Check your connection and try again."));
  EXPECT_EQ(describeSignInFailure({QStringLiteral("12501"), std::nullopt, std::nullopt}),
            QStringLiteral("Sign-in was cancelled."));
  // An unknown code is shown in brackets, and "no message" fills the place of the missing text.
  EXPECT_EQ(describeSignInFailure({QStringLiteral("weird"), std::nullopt, std::nullopt}),
            QStringLiteral("Google Sign-In failed (weird): no message"));
  // Compares just the start, so the advice after it can be reworded without touching this test.
  EXPECT_TRUE(describeSignInFailure({QStringLiteral("x"), QStringLiteral("DEVELOPER_ERROR"), std::nullopt})
                  .startsWith(QStringLiteral("Google rejected this build (DEVELOPER_ERROR / code 10).")));
}

TEST(AppleNonce, RulesOfTheRawAndHashedNonce) {
  // Ten digits, 52 letters and the three signs make 65 characters, the number expected below; a
  // nonce is exactly 32 of them.
  const QRegularExpression alphabet(QStringLiteral("^[0-9A-Za-z._-]{32}$"));
  QSet<QString> seen;
  QSet<QChar> characters;
  // 400 nonces of 32 characters are 12800 draws, about 197 for each of the 65 characters. With an
  // even choice a missing character is practically impossible, so a failure points to the
  // generator and not to bad luck.
  for (int i = 0; i < 400; ++i) {
    const QString nonce = AppleSignInFlow::newNonce();
    EXPECT_TRUE(alphabet.match(nonce).hasMatch()) << nonce.toStdString();
    seen.insert(nonce);
    for (QChar c : nonce) characters.insert(c);
  }
  // A set drops repeats, so a size of 400 means no two nonces were the same.
  EXPECT_EQ(seen.size(), 400);
  EXPECT_EQ(characters.size(), 65);  // every character of the alphabet occurs
  // The well-known SHA-256 test value for "abc", which also fixes the form as lowercase hex.
  EXPECT_EQ(AppleSignInFlow::sha256ofNonce(QStringLiteral("abc")),
            QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  // Parts are trimmed, and a missing or blank one adds nothing, not even the joining space: "  Ada
  // " alone gives "Ada", and two blanks give an empty name.
  EXPECT_EQ(AppleSignInFlow::fullName(QStringLiteral("  Ada "), std::nullopt), QStringLiteral("Ada"));
  EXPECT_EQ(AppleSignInFlow::fullName(QStringLiteral(" "), QStringLiteral("")), QString());
  EXPECT_EQ(AppleSignInFlow::fullName(QStringLiteral("Ada"), QStringLiteral("Lovelace")),
            QStringLiteral("Ada Lovelace"));
  // A known code gets a fixed sentence even with no message; for "unknown" the message itself is
  // passed on.
  EXPECT_EQ(AppleSignInFlow::explain(QStringLiteral("failed"), QString()),
            QStringLiteral("Apple sign-in failed. Try again, or use Google."));
  EXPECT_EQ(AppleSignInFlow::explain(QStringLiteral("unknown"), QStringLiteral("boom")),
            QStringLiteral("Apple sign-in failed: boom"));
}

// A build with a Firebase key but no Google desktop client cannot sign in with Google.
TEST(AppAuthServiceGoogle, IsAvailableOnlyWithTheDesktopFlow) {
  auto gateway = std::make_shared<FirebaseAuthGateway>(FirebaseAuthConfig{.apiKey = QStringLiteral("key")},
                                                       std::shared_ptr<HttpClient>(HttpClient::create()),
                                                       std::make_shared<MemorySessionStore>());
  // The service is built before the gateway has a Google flow and is not rebuilt later, so
  // googleAvailable() has to look at the gateway at each call and not remember its first answer.
  AppAuthService service(gateway);
  EXPECT_TRUE(service.signInAvailable());
  EXPECT_FALSE(service.googleAvailable());
  // The null argument and the opener that answers false are enough here, because the test asks
  // about availability and starts no sign-in.
  gateway->setGoogleFlow(std::make_shared<GoogleSignInFlow>(std::make_shared<LoopbackGoogleSteps>(
      GoogleOAuthConfig{.clientId = QStringLiteral("desktop"), .clientSecret = QString()}, nullptr,
      [](QUrl) -> QCoro::Task<bool> { co_return false; }, gateway)));
  EXPECT_TRUE(service.googleAvailable());
}

// A build without Firebase still creates the service, so its questions must get plain empty
// answers. Even a forced token request gives nothing, and signing out ends without an error;
// signing in is the one thing that throws.
TEST(AppAuthServiceWithoutGateway, AnswersAndRefusesToSignIn) {
  AppAuthService service(nullptr);
  EXPECT_FALSE(service.current());
  EXPECT_FALSE(service.appleAvailable());
  EXPECT_FALSE(service.googleAvailable());
  EXPECT_EQ(runTask(service.idToken(true)), std::nullopt);
  runTask(service.signOut());
  // Both methods share one signature, so member pointers let one body check that Google and Apple
  // refuse with the same words.
  for (auto signIn : {&AppAuthService::signInWithGoogle, &AppAuthService::signInWithApple}) {
    try {
      runTask((service.*signIn)());
      // Reached only if no exception came; without it a sign-in that quietly returned would pass.
      ADD_FAILURE() << "signed in without a gateway";
    } catch (const StateError& e) {
      EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Firebase is not configured on this build."));
    }
  }
}

}  // namespace
}  // namespace vemba
