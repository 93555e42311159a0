#pragma once

#include <stdexcept>

#include "core/platform/connectivity.h"

namespace vemba {

// Connectivity for tests: `check` answers `links` (or throws when `failCheck`); `report` emits a change.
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

  void report(QList<NetworkLink> next) {
    links = next;
    emit changed(next);
  }
};

}  // namespace vemba
