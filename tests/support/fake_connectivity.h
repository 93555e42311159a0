#pragma once

#include <stdexcept>

#include "core/platform/connectivity.h"

namespace vemba {

// Connectivity for tests: `check` answers `links` (or throws when `failCheck`); `report` adds a change.
class FakeConnectivity : public Connectivity {
public:
  QList<NetworkLink> links{NetworkLink::wifi};
  bool failCheck = false;
  int checks = 0;

  QCoro::Task<QList<NetworkLink>> check() override {
    ++checks;
    if (failCheck) throw std::runtime_error("connectivity check failed (test)");
    co_return links;
  }
  Broadcast<QList<NetworkLink>> changes() override { return changes_; }

  void report(QList<NetworkLink> next) {
    links = next;
    changes_.add(next);
  }

private:
  Broadcast<QList<NetworkLink>> changes_;
};

}  // namespace vemba
