#pragma once

#include <gtest/gtest.h>

#include "core/analytics/analytics_provider.h"
#include "core/container/container.h"
#include "support/fake_clock.h"
#include "support/recording_analytics.h"
#include "support/signed_in_container.h"
#include "support/task_outcome.h"

namespace vemba::apps_test {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

inline Json bodyOf(const HttpRequest& r) { return Json::parse(r.body.toStdString()); }

// A GET /v1/apps reply of these records.
inline Json appsList(std::initializer_list<Json> items) { return Json{{"items", Json(items)}}; }

// Each test starts its virtual day an hour after the previous one, so the once-per-interval app error
// line of one test never hides the same line of the next.
inline QDateTime nextStart() {
  static int tests = 0;
  return FakeClock::defaultStart().addSecs(3600 * ++tests);
}

struct AppsFixture : ::testing::Test {
  explicit AppsFixture(std::vector<Override> extra = {}) : container(services.overrides(withAnalytics(std::move(extra)))) {}

  // Keeps the entry alive and lets its first fetch finish.
  template <class E>
  void load(const E& entry) {
    keep.push_back(container.listen(entry, [](const auto&) {}));
    clock.flush();
  }

  QList<RecordingAnalytics::Call> captures() const {
    QList<RecordingAnalytics::Call> out;
    for (const auto& call : analytics->calls)
      if (call.op == "capture") out.append(call);
    return out;
  }

  std::vector<Override> withAnalytics(std::vector<Override> extra) {
    extra.push_back(analyticsProvider.overrideWithValue(std::shared_ptr<Analytics>(analytics)));
    return extra;
  }

  FakeClock clock{nextStart()};
  test::SignedInServices services;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  Container container;
  std::vector<Subscription> keep;
};

}  // namespace vemba::apps_test
