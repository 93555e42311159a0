#pragma once

#include <optional>

#include "core/async/completer.h"
#include "features/auth/data/session_store.h"

namespace vemba {

// The keyring for tests: the session in memory, its reads counted, and a read that can be held back
// until the test lets it answer (a Secret Service that answers late). `setLasting(false)` plays a
// keyring found missing, whose sessions last for this run only.
class HeldSessionStore : public MemorySessionStore {
public:
  int loads() const { return loads_; }
  void setLasting(bool lasting) { lasting_ = lasting; }
  bool lasting() const override { return lasting_; }

  // Reads from now on wait for release(); each answers with what was kept when it was asked (the service
  // answers requests in their order: a write asked later does not change an earlier read's answer).
  void hold() { gate_.emplace(); }
  void release() {
    if (!gate_) return;
    Completer<> gate = *gate_;
    gate_.reset();
    gate.complete();
  }

  QCoro::Task<std::optional<StoredSession>> load() override {
    ++loads_;
    const std::optional<StoredSession> asked = stored();
    if (gate_) {
      const Future<> open = gate_->future();
      co_await open;
    }
    co_return asked;
  }

private:
  int loads_ = 0;
  bool lasting_ = true;
  std::optional<Completer<>> gate_;
};

}  // namespace vemba
