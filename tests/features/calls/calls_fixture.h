/*
 * Gives the calls tests a container that needs neither sockets nor real timers: requests meet
 * scripted replies and time moves when a test moves it. A test scripts its replies, opens a
 * provider with watchList or watchCall, advances the clock, then reads the state back or looks at
 * the recorded requests and analytics. The fakes are shared between the test and the container, so
 * a reply scripted later is seen by the next request.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/analytics/analytics_provider.h"
#include "core/container/container.h"
#include "core/network/api_providers.h"
#include "core/network/connection_supervisor.h"
#include "core/platform/shared_preferences_provider.h"
#include "features/auth/domain/auth_providers.h"
#include "features/calls/presentation/calls_notifier.h"
#include "support/calls_backend.h"
#include "support/fake_call_audio.h"
#include "support/fake_clock.h"
#include "support/fake_http_client.h"
#include "support/fake_lifecycle.h"
#include "support/fixed_token_provider.h"
#include "support/in_memory_preference_store.h"
#include "support/recording_analytics.h"
#include "support/task_outcome.h"

namespace vemba::calls_test {

using Reply = FakeHttpClient::Reply;
using namespace std::chrono_literals;

// The call records of the tests: CallsBackend's finished outbound call with the members given.
inline Json callJson(const QString& id, const Json& extra = Json::object()) { return CallsBackend::call(id, extra); }
// Starts from Json::array() so that an empty list is sent as [] and not as null. The records keep
// the order given.
inline Json listJson(const QList<Json>& calls) {
  Json items = Json::array();
  for (const Json& c : calls) items.push_back(c);
  return Json{{"items", items}};
}
// The members of a finished call are nulled first and extra is laid over them last, so extra wins:
// running("c1", {{"summary", "x"}}) is in progress and still has a summary.
inline Json running(const QString& id, const Json& extra = Json::object()) {
  Json c = callJson(id, {{"status", "in-progress"}, {"endedAt", nullptr}, {"summary", nullptr}, {"durationSeconds", nullptr},
                         {"hasRecording", false}});
  for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
  return c;
}
inline Json bodyOf(const HttpRequest& request) { return Json::parse(request.body.toStdString()); }
inline QStringList idsOf(const QList<PhoneCall>& calls) {
  QStringList ids;
  for (const PhoneCall& c : calls) ids << c.id;
  return ids;
}

// A container over a FakeHttpClient at https://api.test on virtual time, signed in as "u1", with
// recorded analytics, a lifecycle the test moves and FakeCallAudio players. The clock starts shortly
// after CallsBackend's default call ended (09:06:35 UTC).
class CallsFixture : public ::testing::Test {
protected:
  explicit CallsFixture(std::vector<Override> extra = {}) : container(overrides(std::move(extra))) {}

  std::vector<Override> overrides(std::vector<Override> extra) {
    std::vector<Override> all{
        httpClientProvider.overrideWithValue(http),
        authTokenProvider.overrideWithValue(tokens),
        apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
        sharedPreferencesProvider.overrideWithValue(std::shared_ptr<PreferenceStore>(store)),
        currentUidProvider.overrideWith([this](Ref&) { return uid; }),
        analyticsProvider.overrideWithValue(std::shared_ptr<Analytics>(analytics)),
        appLifecycleProvider.overrideWithValue(std::shared_ptr<AppLifecycle>(lifecycle)),
        audios.override(),
    };
    for (Override& o : extra) all.push_back(std::move(o));
    return all;
  }

  void serveList(const QList<Json>& calls) { http->on("GET", "/v1/calls", Reply::json(listJson(calls))); }
  void serveCall(const Json& call) {
    http->on("GET", QStringLiteral("/v1/calls/") + QString::fromStdString(call.value("id", "")), Reply::json(call));
  }

  // Watches the list as a screen does.
  void watchList() { keep.push_back(container.listen(callsProvider, [](const auto&) {})); }
  void watchCall(const QString& id) { keep.push_back(container.listen(callProvider(id), [](const auto&) {})); }
  // Tells a list that has no value, given as one placeholder entry, from a list that loaded empty,
  // given as no ids.
  QStringList listed() {
    const auto list = container.read(callsProvider);
    return list.hasValue() ? idsOf(*list.value()) : QStringList{QStringLiteral("<none>")};
  }
  std::optional<PhoneCall> held(const QString& id) { return container.read(callProvider(id)).value(); }
  QStringList events() const {
    QStringList names;
    for (const auto& c : analytics->calls)
      if (c.op == QStringLiteral("capture")) names << c.name;
    return names;
  }
  // The properties of the last event of that name.
  Json propertiesOf(const char* name) const {
    // Searched from the back, so the newest capture of that name is taken. A name without a
    // capture gives a null Json, and so does a capture without properties.
    for (auto it = analytics->calls.rbegin(); it != analytics->calls.rend(); ++it)
      if (it->op == QStringLiteral("capture") && it->name == QLatin1String(name)) return it->properties.value_or(Json());
    return Json();
  }
  template <class T>
  auto finish(QCoro::Task<T> task) {
    // The clock moves in steps of 100 ms, 100 at the most, so a task gets up to 10 seconds of
    // virtual time for its delays. The loop stops at the first step that finds it done, which
    // keeps later time checks close.
    auto out = testing::start(std::move(task));
    for (int i = 0; i < 100 && !out->done; ++i) clock.advance(100ms);
    EXPECT_TRUE(out->done);
    return out;
  }

  // Five seconds after the default call's end, so a wait of three minutes from that end still has
  // 2 minutes 55 to run.
  FakeClock clock{QDateTime(QDate(2025, 5, 2), QTime(9, 6, 40), Qt::UTC)};
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  std::shared_ptr<AuthTokenProvider> tokens = std::make_shared<FixedTokenProvider>();
  std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();
  FakeCallAudios audios;
  // Read through the fixture when currentUidProvider is built. To change the user, a test sets
  // this and then invalidates that provider; setting it alone changes nothing already built.
  std::optional<QString> uid = QStringLiteral("u1");
  // Declared after the fakes because its initializer calls overrides(), which reads them, and
  // before keep so that the subscriptions go first.
  Container container;
  std::vector<Subscription> keep;
};

}  // namespace vemba::calls_test
