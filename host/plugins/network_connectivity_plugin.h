#pragma once

#include <QNetworkInformation>
#include <QObject>
#include <QPointer>

#include "core/async/completer.h"
#include "core/platform/connectivity.h"

namespace vemba {

// The link set the system's network information backend reports for a reachability and medium.
QList<NetworkLink> linksFor(QNetworkInformation::Reachability reachability,
                            QNetworkInformation::TransportMedium medium);

// Network connectivity from Qt's network information backend (NetworkManager on Linux). Without a
// backend the service is unavailable and `check` fails.
//
// Loading the backend costs start-up time the first frame does not need: with `startNow` false it loads
// at `start()` (the host calls it after the first frame); a `check` before that waits for it, and
// `changes` reports from then on.
class NetworkConnectivityPlugin : public Connectivity {
public:
  explicit NetworkConnectivityPlugin(bool startNow = true);

  void start();
  bool isStarted() const { return started_.isCompleted(); }

  // Unknown until started: the service counts as available until the backend is known to be missing.
  bool isAvailable() const override { return !isStarted() || info_ != nullptr; }
  QCoro::Task<QList<NetworkLink>> check() override;
  Broadcast<QList<NetworkLink>> changes() override { return changes_; }

private:
  void report();

  QPointer<QNetworkInformation> info_;
  QObject context_;
  QList<NetworkLink> last_;
  Broadcast<QList<NetworkLink>> changes_;
  Completer<> started_;
};

}  // namespace vemba
