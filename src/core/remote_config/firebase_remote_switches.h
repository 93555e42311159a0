#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

#include "core/async/clock.h"
#include "core/network/http_client.h"
#include "core/remote_config/remote_config.h"

namespace vemba {

// What the switches need to reach the Firebase project of the build.
struct RemoteSwitchesSettings {
  QString apiKey;
  QString projectId;
  QString appId;
  QString appVersion;
  // Where the last fetched values and the installation id are kept (the user's data folder).
  QString dataDir;
  QUrl installationsBase{QStringLiteral("https://firebaseinstallations.googleapis.com")};
  QUrl remoteConfigBase{QStringLiteral("https://firebaseremoteconfig.googleapis.com")};
  Duration fetchTimeout{std::chrono::seconds(10)};
  // A fetch within this time of the last successful one is answered from the kept values.
  Duration minimumFetchInterval{std::chrono::seconds(3600)};
  Duration activationLimit{std::chrono::seconds(2)};
  // When the fetch may begin: called with the fetch's start, it runs it later (start-up waits for the
  // first frame, so no TLS set-up delays it). Empty: at once.
  std::function<void(std::function<void()> fetch)> fetchWhen;
};

// Remote switches over Firebase Remote Config's REST API: an installation from the Firebase
// Installations API, then one fetch per start. Values fetched in one run are activated at the next
// start before anything is fetched. There are no real-time updates: a switch changed on the console
// reaches a running app at its next fetch, which is at the next start.
class FirebaseRemoteSwitches : public RemoteConfig {
public:
  struct Core;

  // Never fails: DefaultRemoteConfig when the switches cannot start ("[remote config] did not
  // start: ..."). Returns without waiting for the fetch.
  static QCoro::Task<std::shared_ptr<RemoteConfig>> start(RemoteSwitchesSettings settings,
                                                          std::shared_ptr<HttpClient> http = nullptr);

  explicit FirebaseRemoteSwitches(std::shared_ptr<Core> core);
  ~FirebaseRemoteSwitches() override;

  bool flag(const QString& key) const override;
  Broadcast<QSet<QString>>& updates() override;

  // Ends when the fetch started by start() has ended (tests and diagnostics).
  QCoro::Task<> fetchDone() const;

private:
  std::shared_ptr<Core> core_;
};

// Remote Config's reading of a text value as a boolean: "1", "true", "t", "yes", "y", "on" are true
// (any letter case); everything else is false.
bool remoteValueAsBool(const QString& value);

}  // namespace vemba
