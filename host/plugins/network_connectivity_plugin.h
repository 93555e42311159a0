#pragma once

#include <QNetworkInformation>

#include "core/platform/connectivity.h"

namespace vemba {

// The link set the system's network information backend reports for a reachability and medium.
QList<NetworkLink> linksFor(QNetworkInformation::Reachability reachability,
                            QNetworkInformation::TransportMedium medium);

// Network connectivity from Qt's network information backend (NetworkManager on Linux). Without a
// backend the service is unavailable and `check` fails.
class NetworkConnectivityPlugin : public Connectivity {
  Q_OBJECT

public:
  explicit NetworkConnectivityPlugin(QObject* parent = nullptr);

  bool isAvailable() const override { return info_ != nullptr; }
  QCoro::Task<QList<NetworkLink>> check() override;

private:
  void report();

  QNetworkInformation* info_ = nullptr;
  QList<NetworkLink> last_;
};

}  // namespace vemba
