/*
 * Joins a fake clock, signed-in services, a settings back-end and recorded analytics into one
 * gtest fixture for tests that work on providers without a window. A test seeds the back-end,
 * loads a provider entry so that its fetch runs, then reads ids or events to see the result.
 */
#pragma once

#include <gtest/gtest.h>

#include "core/analytics/analytics_provider.h"
#include "core/container/container.h"
#include "features/settings/presentation/settings_lists.h"
#include "support/fake_clock.h"
#include "support/recording_analytics.h"
#include "support/settings_backend.h"
#include "support/signed_in_container.h"
#include "support/task_outcome.h"

namespace vemba::settings_test {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;
using SList = SettingsBackend::List;
using Fault = SettingsBackend::Fault;

// A signed-in "u1" whose settings lists a SettingsBackend serves over the fake client, on virtual time.
struct SettingsFixture : ::testing::Test {
  SettingsFixture() {
    backend.serveOn(*services.http);
    container = std::make_unique<Container>(
        services.overrides({analyticsProvider.overrideWithValue(std::shared_ptr<Analytics>(analytics))}));
  }

  // Keeps the entry alive and lets its first fetch finish.
  template <class E>
  void load(const E& entry) {
    keep.push_back(container->listen(entry, [](const auto&) {}));
    clock.flush();
  }
  template <class E>
  auto notifier(const E& entry) {
    return container->read(entry.notifier());
  }
  template <class E>
  QStringList ids(const E& entry) {
    // An entry without a value gives the same empty list as one that loaded empty, so look at the
    // state itself where the difference matters.
    QStringList out;
    const auto state = container->read(entry);
    if (state.hasValue())
      for (const auto& item : *state.value()) out.append(item.id);
    return out;
  }
  QStringList events() const {
    QStringList out;
    for (const auto& call : analytics->calls)
      if (call.op == "capture") out.append(call.name);
    return out;
  }

  // Members are destroyed in reverse order: the subscriptions go before the container, and the
  // clock outlives both.
  FakeClock clock;
  test::SignedInServices services;
  SettingsBackend backend;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::unique_ptr<Container> container;
  std::vector<Subscription> keep;
};

}  // namespace vemba::settings_test
