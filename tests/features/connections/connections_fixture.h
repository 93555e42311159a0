/*
 * Gives the connections state tests a signed-in container on a fake clock and fake HTTP, with
 * analytics recorded, along with builders for the JSON a back-end would send. A test scripts
 * replies, calls load() on a provider and then reads the result through the short accessors.
 */
#pragma once

#include <gtest/gtest.h>

#include "core/analytics/analytics_provider.h"
#include "core/container/container.h"
#include "features/connections/presentation/connections_notifier.h"
#include "support/fake_clock.h"
#include "support/recording_analytics.h"
#include "support/signed_in_container.h"
#include "support/task_outcome.h"

namespace vemba::connections_test {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

inline Json bodyOf(const HttpRequest& r) { return Json::parse(r.body.toStdString()); }

// A connection as the back-end sends it.
inline Json connectionJson(const char* id, const char* name, const Json& extra = Json::object()) {
  // Values in extra win over these defaults, so a test names just the fields it cares about.
  Json out{{"id", id}, {"name", name}, {"phone", "+91 98450 12345"}, {"category", "Others"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) out[it.key()] = it.value();
  return out;
}

inline Json listReply(std::initializer_list<Json> items, Json categories = Json::array()) {
  return Json{{"categories", std::move(categories)}, {"items", Json(items)}};
}

struct ConnectionsFixture : ::testing::Test {
  ConnectionsFixture()
      : container(services.overrides({analyticsProvider.overrideWithValue(std::shared_ptr<Analytics>(analytics))})) {}

  // Listening starts the provider and the kept subscription holds it alive for the rest of the
  // test. The flush lets undelayed replies land, while a delayed one leaves the provider loading.
  template <class E>
  void load(const E& entry) {
    keep.push_back(container.listen(entry, [](const auto&) {}));
    clock.flush();
  }

  std::shared_ptr<ConnectionsNotifier> list() { return container.read(connectionsProvider.notifier()); }
  // Empty as long as no list has been loaded, which names() treats as a list without items.
  std::optional<ConnectionList> held() { return container.read(connectionsProvider).value(); }
  QStringList names() {
    QStringList out;
    for (const Connection& c : held().value_or(ConnectionList()).items) out.append(c.draft.name);
    return out;
  }
  // Names of captured events in call order, with other kinds of analytics call left out.
  QStringList events() const {
    QStringList out;
    for (const auto& call : analytics->calls)
      if (call.op == "capture") out.append(call.name);
    return out;
  }

  // Declared first and so destroyed last, after the container and the subscriptions, which are
  // declared last and go first.
  FakeClock clock;
  test::SignedInServices services;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  Container container;
  std::vector<Subscription> keep;
};

}  // namespace vemba::connections_test
