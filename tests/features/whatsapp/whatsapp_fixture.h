#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/analytics/analytics_provider.h"
#include "core/container/container.h"
#include "support/fake_clock.h"
#include "support/recording_analytics.h"
#include "support/signed_in_container.h"
#include "support/task_outcome.h"
#include "support/whatsapp_backend.h"

namespace vemba::whatsapp_test {

using namespace std::chrono_literals;
using Reply = FakeHttpClient::Reply;

inline const QString kLink = QStringLiteral("/v1/me/whatsapp/link");

// Signed in as "u1" over a FakeHttpClient that the WhatsApp back-end serves. The container starts at the
// first call of app(), once the test has scripted the back-end and seeded the store.
struct WhatsAppWorld {
  Container& app() {
    if (!container_) {
      backend.serveOn(*services.http);
      container_ = std::make_unique<Container>(
          services.overrides({analyticsProvider.overrideWithValue(std::shared_ptr<Analytics>(analytics))}));
    }
    return *container_;
  }

  // Keeps the entry alive and lets its first build finish.
  template <class E>
  void load(const E& entry) {
    keep.push_back(app().listen(entry, [](const auto&) {}));
    clock.flush();
  }

  QStringList events() const {
    QStringList out;
    for (const auto& call : analytics->calls)
      if (call.op == "capture") out.append(call.name);
    return out;
  }
  std::optional<Json> event(const QString& name) const {
    for (const auto& call : analytics->calls)
      if (call.op == "capture" && call.name == name) return call.properties;
    return std::nullopt;
  }
  int linkReads() const { return int(backend.requestsTo("GET", kLink).size()); }

  FakeClock clock;
  WhatsAppBackend backend;
  test::SignedInServices services;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::unique_ptr<Container> container_;
  std::vector<Subscription> keep;  // before the container goes
};

struct WhatsAppFixture : ::testing::Test, WhatsAppWorld {};

}  // namespace vemba::whatsapp_test
