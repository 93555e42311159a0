/*
 * Checks how analytics events are recorded, how errors map to short kinds, and how connection
 * timing is computed, each against exact expected values. The fake clock is flushed before the
 * recorded calls are read, so a deferred send would have arrived by then. The timing cases pass
 * the current time in, which keeps them independent of the wall clock.
 */
#include <gtest/gtest.h>

#include "core/analytics/track_product_event.h"
#include "core/network/api_exception.h"
#include "core/network/network_exception.h"
#include "support/fake_clock.h"
#include "support/recording_analytics.h"

using namespace std::chrono_literals;

namespace vemba {
namespace {

TEST(TrackProductEventTest, AnEmptyMapSendsNoPropertiesAtAll) {
  FakeClock clock;
  RecordingAnalytics analytics;
  track(analytics, QStringLiteral("plain"));
  track(analytics, QStringLiteral("with"), Json{{"n", 1}});
  clock.flush();
  // Must stop the test on failure, since the next lines index into calls.
  ASSERT_EQ(analytics.calls.size(), 2u);
  EXPECT_FALSE(analytics.calls[0].properties.has_value());
  EXPECT_EQ(analytics.calls[1].properties, (Json{{"n", 1}}));
}

TEST(TrackProductEventTest, ErrorKinds) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    const char* kind;
  };
  // An API error's own code wins over its status: 403 with a code gives "waitlisted", while 429
  // without one gives "http_429". The int shows that a thrown value need not derive from
  // std::exception.
  const Case cases[] = {
      {"api code", std::make_exception_ptr(ApiException(QStringLiteral("x"), 403, QStringLiteral("waitlisted"))),
       "waitlisted"},
      {"api status", std::make_exception_ptr(ApiException(QStringLiteral("x"), 429)), "http_429"},
      {"network", std::make_exception_ptr(NetworkException(QStringLiteral("x"), nullptr)), "network"},
      {"other", std::make_exception_ptr(std::runtime_error("x")), "unknown"},
      {"not an exception", std::make_exception_ptr(42), "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorKind(c.error), QString::fromLatin1(c.kind));
  }
}

TEST(TrackProductEventTest, ConnectTiming) {
  const QDateTime now = QDateTime(QDate(2025, 6, 11), QTime(8, 0), Qt::UTC);
  // Durations are rounded to tenths of a second with halves going up: 1250 ms gives 1.3, 1249 ms
  // gives 1.2 and 50 ms gives 0.1.
  EXPECT_EQ(connectTiming(true, now, now.addMSecs(-1250)),
            (Json{{"duration_seconds", 1.3},
                  {"connected_at", "2025-06-11T08:00:00.000Z"},
                  {"$set", {{"last_connected_at", "2025-06-11T08:00:00.000Z"}}},
                  {"$set_once", {{"first_connected_at", "2025-06-11T08:00:00.000Z"}}}}));
  EXPECT_EQ(connectTiming(false, now, now.addMSecs(-1249)), (Json{{"duration_seconds", 1.2}}));
  EXPECT_EQ(connectTiming(false, now, now.addMSecs(-50)), (Json{{"duration_seconds", 0.1}}));
  // No start time and a false flag leave an empty object, not null.
  EXPECT_EQ(connectTiming(false, now), Json::object());
}

}  // namespace
}  // namespace vemba
