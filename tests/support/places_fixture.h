#pragma once

#include <gtest/gtest.h>

#include "core/container/container.h"
#include "features/location/data/location_api.h"
#include "features/location/presentation/last_fix.h"
#include "features/location/presentation/live_location.h"
#include "support/fake_clock.h"
#include "support/places_backend.h"
#include "support/signed_in_container.h"
#include "support/task_outcome.h"

namespace vemba::test {

// A signed-in user ("u1") whose device location the test scripts, against the places back-end on a
// FakeHttpClient, on virtual time.
struct PlacesFixture : ::testing::Test {
  explicit PlacesFixture(std::vector<Override> extra = {}) : container(services.overrides(std::move(extra))) {
    backend.serveOn(*services.http);
  }

  FakeDeviceLocation& device() { return *services.location; }
  std::shared_ptr<LiveLocationNotifier> live() { return container.read(liveLocationProvider.notifier()); }
  std::shared_ptr<LastFixNotifier> lastFix() { return container.read(lastFixProvider.notifier()); }
  std::optional<LivePlace> area() { return container.read(liveLocationProvider).value().value_or(std::nullopt); }
  bool openFixDone() { return container.read(openFixDoneProvider); }
  // What a share returned, once the clock has let it end.
  std::optional<QString> share() {
    auto out = testing::start(live()->shareNow());
    clock.flush();
    EXPECT_TRUE(out->done);
    return out->value.value_or(QStringLiteral("(not done)"));
  }

  FakeClock clock;
  SignedInServices services;
  PlacesBackend backend;
  Container container;
};

}  // namespace vemba::test
