#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

#include "core/async/clock.h"
#include "core/network/auth_token_provider.h"

namespace vemba {

// A token source whose answers the test scripts; counts plain and forced reads.
class ScriptedTokens : public AuthTokenProvider {
public:
  std::optional<QString> token = QStringLiteral("t1");
  std::optional<QString> refreshed = QStringLiteral("t2");
  bool fail = false;
  int plainCalls = 0;
  int forcedCalls = 0;
  // Each answer comes this much later (virtual time).
  Duration delay{0};

  QCoro::Task<std::optional<QString>> idToken(bool forceRefresh) override {
    (forceRefresh ? forcedCalls : plainCalls)++;
    if (delay.count() > 0) co_await Clock::current().sleep(delay);
    if (fail) throw std::runtime_error("token source down");
    if (forceRefresh) token = refreshed;
    // A copy: QCoro moves from an lvalue given to co_return, which would empty the member.
    co_return std::optional<QString>(token);
  }
};

}  // namespace vemba
