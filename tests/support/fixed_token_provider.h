#pragma once

#include <optional>

#include "core/network/auth_token_provider.h"

namespace vemba {

// A token source that always answers the same token (or none).
class FixedTokenProvider : public AuthTokenProvider {
public:
  explicit FixedTokenProvider(std::optional<QString> token = QStringLiteral("t1")) : token_(std::move(token)) {}
  QCoro::Task<std::optional<QString>> idToken(bool) override { co_return std::optional<QString>(token_); }

private:
  std::optional<QString> token_;
};

}  // namespace vemba
