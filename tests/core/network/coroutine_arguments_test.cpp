#include <gtest/gtest.h>

#include <type_traits>

#include "core/network/api_client.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/task_outcome.h"

namespace vemba {
namespace {

using Reply = FakeHttpClient::Reply;

// g++ 12 destroys a braced aggregate temporary passed to a call inside co_await twice. The options
// type must not be an aggregate, so `co_await api.send(m, p, {.body = ...})` does not compile.
static_assert(!std::is_aggregate_v<ApiSendOptions>);

// Temporaries in every argument of calls awaited inside a coroutine, in the forms the API allows.
// Under AddressSanitizer a double destruction of any of them is a heap-use-after-free.
// (A braced list inside co_await, such as .withHeaders({{...}}), does not compile with g++ 12: it is
// named first.)
QCoro::Task<Json> callsWithTemporaries(ApiClient api) {
  HttpHeaders extra{{"X-Long", QByteArray(64, 'x')}};
  const HttpResponse sent =
      co_await api.send("POST", QStringLiteral("/v1/a"),
                        ApiSendOptions()
                            .withBody(Json::parse(R"({"text":"a reply long enough to live on the heap"})"))
                            .withHeaders(extra));
  const Json posted =
      co_await api.postJson(QStringLiteral("/v1/b"), Json::parse(R"({"text":"also on the heap, please"})"));
  ApiQuery query{{QStringLiteral("q"), QString(40, u'q')}};
  const Json got = co_await api.getJson(QStringLiteral("/v1/c"), query);
  Json result = Json::object();
  result["sent"] = Json::parse(sent.body.toStdString());
  result["posted"] = posted;
  result["got"] = got;
  co_return result;
}

TEST(CoroutineArgumentsTest, TemporariesInAwaitedCallsLiveExactlyOnce) {
  FakeClock clock;
  auto http = std::make_shared<FakeHttpClient>();
  http->on("POST", "/v1/a", [](const HttpRequest& r) { return Reply::text(200, r.body, "application/json"); });
  http->on("POST", "/v1/b", [](const HttpRequest& r) { return Reply::text(200, r.body, "application/json"); });
  http->on("GET", "/v1/c", [](const HttpRequest& r) { return Reply::json({{"q", r.url.query().toStdString()}}); });
  ApiClient api({}, QString(), nullptr, http);
  auto out = testing::start(callsWithTemporaries(api));
  clock.flush();
  ASSERT_TRUE(out->value);
  EXPECT_EQ((*out->value)["sent"]["text"], "a reply long enough to live on the heap");
  EXPECT_EQ((*out->value)["posted"]["text"], "also on the heap, please");
  EXPECT_EQ((*out->value)["got"]["q"], "q=" + std::string(40, 'q'));
  EXPECT_EQ(headerValue(http->requests().at(0).headers, "x-long"), QByteArray(64, 'x'));
}

}  // namespace
}  // namespace vemba
