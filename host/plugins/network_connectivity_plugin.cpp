#include "network_connectivity_plugin.h"

#include <stdexcept>

namespace vemba {

QList<NetworkLink> linksFor(QNetworkInformation::Reachability reachability,
                            QNetworkInformation::TransportMedium medium) {
  using R = QNetworkInformation::Reachability;
  using M = QNetworkInformation::TransportMedium;
  if (reachability == R::Disconnected) return {NetworkLink::none};
  switch (medium) {
    case M::Ethernet: return {NetworkLink::ethernet};
    case M::WiFi: return {NetworkLink::wifi};
    case M::Cellular: return {NetworkLink::mobile};
    case M::Bluetooth: return {NetworkLink::bluetooth};
    case M::Unknown: break;
  }
  return {NetworkLink::other};
}

NetworkConnectivityPlugin::NetworkConnectivityPlugin(bool startNow) {
  if (startNow) start();
}

void NetworkConnectivityPlugin::start() {
  if (isStarted()) return;
  started_.complete();
  if (!QNetworkInformation::instance())
    QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
  info_ = QNetworkInformation::instance();
  if (!info_) return;
  last_ = linksFor(info_->reachability(), info_->transportMedium());
  QObject::connect(info_, &QNetworkInformation::reachabilityChanged, &context_, [this] { report(); });
  QObject::connect(info_, &QNetworkInformation::transportMediumChanged, &context_, [this] { report(); });
}

void NetworkConnectivityPlugin::report() {
  auto links = linksFor(info_->reachability(), info_->transportMedium());
  if (links == last_) return;
  last_ = links;
  changes_.add(links);
}

QCoro::Task<QList<NetworkLink>> NetworkConnectivityPlugin::check() {
  if (!isStarted()) {
    const Future<> started = started_.future();
    co_await started;
  }
  if (!info_) throw std::runtime_error("no network information backend on this system");
  co_return linksFor(info_->reachability(), info_->transportMedium());
}

}  // namespace vemba
