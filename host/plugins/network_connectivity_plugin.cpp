/*
 * Starts one network watch, publishes its link changes and answers checks, which wait until
 * start() has run and throw if it yielded no watch.
 */
#include "network_connectivity_plugin.h"

#include <stdexcept>

#include "core/network/network_module.h"

namespace vemba {

NetworkConnectivityPlugin::NetworkConnectivityPlugin(bool startNow) {
  if (startNow) start();
}

NetworkConnectivityPlugin::~NetworkConnectivityPlugin() = default;

void NetworkConnectivityPlugin::start() {
  if (isStarted()) return;
  started_.complete();
  QString error;
  NetworkModule* module = networkModule(&error);
  if (!module) {
    qWarning("vemba: no network connectivity: %s", qPrintable(error));
    return;
  }
  watch_ = module->watchNetwork([this] { report(); });
  // The baseline for report(): links that still equal those at start are not published.
  if (watch_) last_ = watch_->links();
}

void NetworkConnectivityPlugin::report() {
  auto links = watch_->links();
  // Reachability and medium signal separately, so a signal may leave the list unchanged.
  if (links == last_) return;
  last_ = links;
  changes_.add(links);
}

QCoro::Task<QList<NetworkLink>> NetworkConnectivityPlugin::check() {
  if (!isStarted()) {
    const Future<> started = started_.future();
    co_await started;
  }
  if (!watch_) throw std::runtime_error("no network information backend on this system");
  co_return watch_->links();
}

}  // namespace vemba
