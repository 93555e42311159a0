#pragma once

#include <gtest/gtest.h>

#include "core/analytics/analytics_provider.h"
#include "core/container/container.h"
#include "features/signin/presentation/browser_sign_in_notifier.h"
#include "support/fake_clock.h"
#include "support/recording_analytics.h"
#include "support/sign_in_backend.h"
#include "support/signed_in_container.h"
#include "support/task_outcome.h"

namespace vemba::signin_test {

using namespace std::chrono_literals;

// One sign-in flow against a scripted back-end on virtual time, with every state it went through.
struct SignInHarness {
  struct Seen {
    qint64 atMs;
    BrowserSignIn state;
  };

  // Serves the scripted back-end and starts watching the app's flow.
  void serve(const QString& appId = QStringLiteral("myntra")) {
    backend.serveOn(*services.http);
    container = std::make_unique<Container>(
        services.overrides({analyticsProvider.overrideWithValue(std::shared_ptr<Analytics>(analytics))}));
    appId_ = appId;
    keep.push_back(container->listen(
        browserSignInProvider(appId),
        [this](const BrowserSignIn& s) { seen.push_back({clock.elapsedMs(), s}); }, ListenOptions{.fireImmediately = true}));
  }

  BrowserSignInNotifier& flow() { return *container->read(browserSignInProvider(appId_).notifier()); }
  BrowserSignIn state() { return container->read(browserSignInProvider(appId_)); }

  // The first time (virtual ms) the flow reached the step, or -1.
  qint64 firstAt(SignInStep step) const {
    for (const Seen& s : seen)
      if (s.state.step == step) return s.atMs;
    return -1;
  }
  // The narrations in the order shown, each once in a row.
  QStringList narrations() const {
    QStringList out;
    for (const Seen& s : seen)
      if (s.state.narration && (out.isEmpty() || out.last() != *s.state.narration)) out << *s.state.narration;
    return out;
  }
  QList<RecordingAnalytics::Call> events(const QString& name) const {
    QList<RecordingAnalytics::Call> out;
    for (const auto& c : analytics->calls)
      if (c.op == "capture" && c.name == name) out.append(c);
    return out;
  }
  QStringList results() const {
    QStringList out;
    for (const auto& c : events(QStringLiteral("browser_app_sign_in_result")))
      out << QString::fromStdString(c.properties->value("result", std::string()));
    return out;
  }

  FakeClock clock;
  test::SignedInServices services;
  SignInBackend backend;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::unique_ptr<Container> container;
  std::vector<Subscription> keep;
  std::vector<Seen> seen;
  QString appId_;
};

struct SignInFixture : ::testing::Test, SignInHarness {};

}  // namespace vemba::signin_test
