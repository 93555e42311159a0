/*
 * Checks how the container's entries assemble an API client: token source and base address come in
 * as overrides, requests go to a fake HTTP client, and a rejected session is announced on a shared
 * hub. Leaving out an override has to surface as a StateError when the client is read. Closing a
 * block disposes the container made in it, so whatever is examined afterwards is declared outside
 * that block.
 */
#include <gtest/gtest.h>

#include "core/container/container.h"
#include "core/container/state_error.h"
#include "core/network/api_exception.h"
#include "core/network/api_providers.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

// Despite its name it hands out the fixed token "tok", whatever the flag, which is why the request
// is expected to carry "Bearer tok".
class NoTokens : public AuthTokenProvider {
public:
  QCoro::Task<std::optional<QString>> idToken(bool) override { co_return QStringLiteral("tok"); }
};

TEST(ApiProvidersTest, TheClientIsBuiltFromTheFourEntriesAndReportsOnTheHub) {
  FakeClock clock;
  FakeHttpClient fake;
  auto installed = fake.install();
  // This one reply has two effects below: the call ends in an ApiException, and the hub emits
  // SessionRejection::disabled.
  fake.on("GET", "/api/v1/me", FakeHttpClient::Reply::json({{"error", {{"code", "account_disabled"}}}}, 403));
  std::vector<SessionRejection> heard;
  {
    Container c({authTokenProvider.overrideWithValue(std::make_shared<NoTokens>()),
                 apiBaseUrlProvider.overrideWith([](Ref&) { return QStringLiteral("https://api.test/api"); })});
    // Listening starts before the request is made, so the rejection cannot be missed.
    auto sub =
        c.read(sessionRejectionsProvider)->stream().listen([&](const SessionRejection& r) { heard.push_back(r); });
    const auto client = c.read(apiClientProvider);
    EXPECT_EQ(client->baseUrl(), QStringLiteral("https://api.test/api"));
    EXPECT_EQ(c.read(apiClientProvider), client);  // shared while nothing it watches changes
    auto out = testing::start(client->getJson(QStringLiteral("/v1/me")));
    clock.flush();
    ASSERT_TRUE(out->errorAs<ApiException>());
    EXPECT_EQ(heard, std::vector{SessionRejection::disabled});
    EXPECT_EQ(headerValue(fake.lastRequest().headers, "authorization"), "Bearer tok");
  }
  // Disposing the container closed its HTTP client.
  EXPECT_EQ(fake.closeCount(), 1);
  // The base address comes from start-up's settings, never from a compiled default.
  Container plain({authTokenProvider.overrideWithValue(std::make_shared<NoTokens>())});
  try {
    plain.read(apiClientProvider);
    ADD_FAILURE() << "no error";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("apiBaseUrlProvider must be overridden"));
  }
}

TEST(ApiProvidersTest, WithoutATokenSourceTheClientCannotBeBuilt) {
  FakeClock clock;
  Container c;
  try {
    c.read(apiClientProvider);
    ADD_FAILURE() << "no error";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("authTokenProvider must be overridden"));
  }
}

TEST(ApiProvidersTest, TheHubClosesWithItsEntry) {
  FakeClock clock;
  // Held outside the block so that the hub outlives its container and can still be asked whether
  // its stream was closed.
  std::shared_ptr<SessionRejections> hub;
  {
    Container c;
    hub = c.read(sessionRejectionsProvider);
    EXPECT_FALSE(hub->stream().isClosed());
  }
  EXPECT_TRUE(hub->stream().isClosed());
}

}  // namespace
}  // namespace vemba
