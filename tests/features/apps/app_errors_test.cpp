/*
 * Checks what a failed app action turns into: the sentence shown to the user and the line written
 * to the debug log. One table of actions and names goes through appErrorMessage twice, first with
 * a server error and then with an offline error, so the two kinds can be compared case by case.
 * The log test relies on the fixture's virtual clock, since a repeated line is held back until an
 * interval has passed.
 */
#include "apps_fixture.h"
#include "core/network/api_exception.h"
#include "core/network/network_exception.h"
#include "core/utils/debug_log.h"
#include "features/apps/domain/app_errors.h"

namespace vemba::apps_test {
namespace {

struct AppErrorsTest : ::testing::Test {
  FakeClock clock{nextStart()};
};

TEST_F(AppErrorsTest, MessagesNameTheAppOrStandIn) {
  const auto api = std::make_exception_ptr(ApiException("Server says no", 500, QStringLiteral("boom")));
  struct Case {
    AppAction action;
    std::optional<QString> name;
    const char* expected;
  };
  // Names are trimmed, so " Gmail " reads as Gmail, and a name of spaces counts as missing, like
  // nullopt. Load ignores the name, and the waitlist sentence without one simply leaves it out.
  const Case cases[] = {
      {AppAction::connect, QStringLiteral(" Gmail "), "Couldn't connect Gmail right now. Please try again in a bit."},
      {AppAction::connect, QStringLiteral("   "), "Couldn't connect that app right now. Please try again in a bit."},
      {AppAction::skipConnect, std::nullopt, "Couldn't skip connecting that app right now. Please try again in a bit."},
      {AppAction::disconnect, QStringLiteral("Slack"), "Couldn't disconnect Slack right now. Please try again in a bit."},
      {AppAction::load, QStringLiteral("Slack"), "Couldn't load your apps right now. Please try again in a bit."},
      {AppAction::waitlist, QStringLiteral("Calm"), "Couldn't add you to the Calm waitlist right now. Please try again in a bit."},
      {AppAction::waitlist, std::nullopt, "Couldn't add you to the waitlist right now. Please try again in a bit."},
  };
  for (const Case& c : cases) EXPECT_EQ(appErrorMessage(api, c.action, c.name), c.expected) << c.expected;

  // The network exception's own text wins over action and name, so the whole table gives one
  // sentence.
  const auto offline = std::make_exception_ptr(NetworkException("You're offline.", nullptr));
  for (const Case& c : cases) EXPECT_EQ(appErrorMessage(offline, c.action, c.name), "You're offline.");
  EXPECT_EQ(friendlyAppError(offline).message(), "You're offline.");
  // With no action passed, the failure is worded as a failed load.
  EXPECT_EQ(friendlyAppError(api).message(), "Couldn't load your apps right now. Please try again in a bit.");
}

TEST_F(AppErrorsTest, LogLineCarriesStatusCodeAndMessageOncePerInterval) {
  DebugLogCapture log;
  logAppError(AppAction::connect, std::make_exception_ptr(ApiException("Nope", 409)), QStringLiteral("gmail"));
  logAppError(AppAction::connect, std::make_exception_ptr(ApiException("Nope", 409)), QStringLiteral("gmail"));
  logAppError(AppAction::waitlist, std::make_exception_ptr(std::runtime_error("odd")));
  EXPECT_EQ(log.lines(), (QStringList{"[apps] connect gmail failed: 409  Nope", "[apps] waitlist failed: odd"}));
  // Eleven seconds outlast the interval, so the line dropped a moment ago is written again and the
  // count goes from 2 to 3.
  clock.advance(11s);
  logAppError(AppAction::connect, std::make_exception_ptr(ApiException("Nope", 409)), QStringLiteral("gmail"));
  EXPECT_EQ(log.lines().size(), 3);
}

}  // namespace
}  // namespace vemba::apps_test
