#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "core/analytics/analytics.h"
#include "core/async/clock.h"
#include "core/network/http_client.h"
#include "core/platform/app_lifecycle.h"

namespace vemba {

// The settings of the analytics service of one build.
struct AnalyticsConfig {
  // The project's public token: it identifies where events go, it grants no access.
  QString projectKey;
  // The ingestion address ("https://eu.i.posthog.com").
  QString host;

  bool enabled() const { return !projectKey.isEmpty(); }
  bool operator==(const AnalyticsConfig&) const = default;
};

struct PostHogSettings {
  AnalyticsConfig config;
  // Where the queue file lives (the user's data folder).
  QString dataDir;
  int queueCap = 1000;
  int batchSize = 50;
  // How long a queued event waits for company before a batch goes out.
  Duration batchDelay{std::chrono::seconds(10)};
  Duration firstBackoff{std::chrono::seconds(5)};
  Duration maxBackoff{std::chrono::minutes(5)};
  Duration requestTimeout{std::chrono::seconds(15)};
  // How long quitting may wait for the last batch.
  Duration quitFlushLimit{std::chrono::seconds(2)};
  // The application lifecycle events of the service's app libraries: "Application Installed" on the
  // first run, "Application Updated" when the version or build changed, "Application Opened" at start
  // and when the window comes back, "Application Backgrounded" when it goes.
  bool captureApplicationLifecycle = false;
  QString appVersion = {};
  QString appBuild = {};
  // When batches may first go out: called with the release, it runs it later (start-up waits for the
  // first frame, so no TLS set-up delays it). Events queue meanwhile, in memory: the queue file is written
  // at the release (or when the analytics goes); quitting still flushes. Empty: at once.
  std::function<void(std::function<void()> release)> firstSendWhen = {};
};

// Product analytics over the service's HTTP capture API: every call becomes an event in a small
// persistent queue (AnalyticsQueue) in the data folder, sent in batches to "<host>/batch/" and
// retried with back-off while the service cannot be reached.
class PostHogAnalytics : public Analytics {
public:
  struct Core;

  // NoAnalytics when the project key is empty or the set-up fails ("[analytics] setup failed,
  // reporting nothing: ..."). `http` defaults to HttpClient::create().
  static QCoro::Task<std::shared_ptr<Analytics>> start(PostHogSettings settings,
                                                       std::shared_ptr<HttpClient> http = nullptr);

  explicit PostHogAnalytics(std::shared_ptr<Core> core);
  ~PostHogAnalytics() override;

  QCoro::Task<> capture(QString event, std::optional<Json> properties = std::nullopt) override;
  QCoro::Task<> identify(QString userId, std::optional<Json> setOnce = std::nullopt,
                         std::optional<Json> set = std::nullopt) override;
  QCoro::Task<> setPersonProperties(Json properties) override;
  QCoro::Task<> reset() override;
  QCoro::Task<> pushOpened(std::optional<QString> title, std::optional<QString> body, Json data) override;
  QCoro::Task<> forgetPushToken() override;

  // An error the app reports ("$exception").
  QCoro::Task<> captureException(QString type, QString message, bool handled);

  // Captures "Application Backgrounded" / "Application Opened" as the window leaves and comes back
  // (with captureApplicationLifecycle only).
  void followLifecycle(const std::shared_ptr<AppLifecycle>& lifecycle);

  // Sends what is queued now, giving up after `limit` (what is left stays queued for the next run).
  QCoro::Task<> flush(Duration limit);
  // flush(quitFlushLimit), then ends what is still under way (its events stay queued for the next run)
  // and sends nothing more: once it ends, no request of this object is left.
  QCoro::Task<> flushForQuit();
  // Blocks on a local event loop until flushForQuit() ends; for the app's last moments.
  void flushBeforeQuit();

  int queuedCount() const;
  QString distinctId() const;

private:
  std::shared_ptr<Core> core_;
};

}  // namespace vemba
