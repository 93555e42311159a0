#pragma once

#include <memory>

#include "core/async/completer.h"
#include "core/platform/connectivity.h"

namespace vemba {

class NetworkWatch;

// Network connectivity from Qt's network information backend (NetworkManager on Linux), through the
// network module (core/network/network_module.h). Without a backend, or without the module, the service
// is unavailable and `check` fails.
//
// Loading the backend costs start-up time the first frame does not need: with `startNow` false it loads
// at `start()` (the host calls it after the first frame); a `check` before that waits for it, and
// `changes` reports from then on.
class NetworkConnectivityPlugin : public Connectivity {
public:
  explicit NetworkConnectivityPlugin(bool startNow = true);
  ~NetworkConnectivityPlugin() override;

  void start();
  bool isStarted() const { return started_.isCompleted(); }

  // Unknown until started: the service counts as available until the backend is known to be missing.
  bool isAvailable() const override { return !isStarted() || watch_ != nullptr; }
  QCoro::Task<QList<NetworkLink>> check() override;
  Broadcast<QList<NetworkLink>> changes() override { return changes_; }

private:
  void report();

  std::unique_ptr<NetworkWatch> watch_;
  QList<NetworkLink> last_;
  Broadcast<QList<NetworkLink>> changes_;
  Completer<> started_;
};

}  // namespace vemba
