#pragma once

#include <optional>

#include "core/network/app_exception.h"

namespace vemba {

// The back-end answered outside 2xx (or sent an unreadable body).
class ApiException : public AppException {
public:
  ApiException(QString message, int statusCode, std::optional<QString> code = std::nullopt)
      : AppException(std::move(message)), statusCode_(statusCode), code_(std::move(code)) {}

  int statusCode() const { return statusCode_; }
  // The server's error code ("waitlisted"), when it sent one.
  const std::optional<QString>& code() const { return code_; }

private:
  int statusCode_;
  std::optional<QString> code_;
};

}  // namespace vemba
