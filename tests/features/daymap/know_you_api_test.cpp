/*
 * Sends the app's own day and profile requests over HTTP, then checks what the server was asked
 * and what the client made of the reply. The container supplies the server address and the token
 * source, and the server-side data is set before each call.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "core/network/api_exception.h"
#include "core/network/api_providers.h"
#include "features/daymap/data/day_map_api.h"
#include "features/profile/data/profile_api.h"
#include "support/fake_backend.h"
#include "support/know_you_backend.h"
#include "support/scripted_tokens.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

// The profile, world and day calls against a real server on 127.0.0.1, per user by the bearer token.
class KnowYouApiTest : public ::testing::Test {
protected:
  // The container is declared last because its overrides use the backend's address and the token
  // object. The trailing slash is cut so that joining a path such as /v1/me/world does not double
  // it.
  KnowYouApiTest()
      : container({authTokenProvider.overrideWithValue(tokens),
                   apiBaseUrlProvider.overrideWithValue(backend.url().toString(QUrl::StripTrailingSlash))}) {
    tokens->token = QStringLiteral("token-u7");
    know.serveOn(backend);
  }
  // Runs the event loop until the task is done, for at most ten seconds. An exception is kept in
  // the outcome's error and not thrown here.
  template <class T>
  auto finish(QCoro::Task<T> task) {
    auto out = testing::start(std::move(task));
    EXPECT_TRUE(QTest::qWaitFor([&] { return out->done; }, 10000));
    return out;
  }

  FakeBackend backend;
  KnowYouBackend know;
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  Container container;
};

TEST_F(KnowYouApiTest, TheDayIsAskedForByItsLocalDateAndReadForItsUser) {
  const QDate day(2025, 3, 7);
  know.setDay(day, KnowYouBackend::mixedDay(day), QStringLiteral("u7"));
  auto out = finish(container.read(dayMapApiProvider)->day(day));
  ASSERT_TRUE(out->value);
  EXPECT_EQ(backend.requests().last().query.toString(QUrl::FullyEncoded), "date=2025-03-07");
  EXPECT_EQ(out->value->items.size(), 7);
  // Another user has no such day.
  tokens->token = QStringLiteral("token-u8");
  // The container shares this token object, so the next call goes out as u8 without a new
  // container.
  EXPECT_TRUE(finish(container.read(dayMapApiProvider)->day(day))->value->items.isEmpty());
}

TEST_F(KnowYouApiTest, ThePicturesAreReadAndAFailureIsTheServersError) {
  know.seedUsual(QStringLiteral("u7"));
  auto profile = finish(container.read(profileApiProvider)->get());
  ASSERT_TRUE(profile->value);
  EXPECT_EQ(profile->value->understanding, 62);
  auto world = finish(container.read(profileApiProvider)->world());
  ASSERT_TRUE(world->value);
  EXPECT_EQ(world->value->areas.size(), 4);
  know.fault(QStringLiteral("/v1/me/world"), {404, std::chrono::milliseconds(0), std::nullopt});
  auto failed = finish(container.read(profileApiProvider)->world());
  // Must stop the test when there is no error, since rethrowing a null exception pointer is
  // undefined.
  ASSERT_TRUE(failed->error);
  try {
    std::rethrow_exception(failed->error);
  } catch (const ApiException& e) {
    EXPECT_EQ(e.statusCode(), 404);
  } catch (...) {
    ADD_FAILURE() << "not an ApiException";
  }
}

}  // namespace
}  // namespace vemba
