#pragma once

#include <QNetworkInformation>
#include <QObject>
#include <QPointer>

#include "core/platform/connectivity.h"

namespace vemba {

// The link set the system's network information backend reports for a reachability and medium.
QList<NetworkLink> linksFor(QNetworkInformation::Reachability reachability,
                            QNetworkInformation::TransportMedium medium);

// Network connectivity from Qt's network information backend (NetworkManager on Linux). Without a
// backend the service is unavailable and `check` fails.
class NetworkConnectivityPlugin : public Connectivity {
public:
  NetworkConnectivityPlugin();

  bool isAvailable() const override { return info_ != nullptr; }
  QCoro::Task<QList<NetworkLink>> check() override;
  Broadcast<QList<NetworkLink>> changes() override { return changes_; }

private:
  void report();

  QPointer<QNetworkInformation> info_;
  QObject context_;
  QList<NetworkLink> last_;
  Broadcast<QList<NetworkLink>> changes_;
};

}  // namespace vemba
