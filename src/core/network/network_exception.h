#pragma once

#include <exception>

#include "core/network/app_exception.h"

namespace vemba {

// A request that never got a usable reply; cause() is the transport failure underneath.
class NetworkException : public AppException {
public:
  NetworkException(QString message, std::exception_ptr cause) : AppException(std::move(message)), cause_(cause) {}

  std::exception_ptr cause() const { return cause_; }

private:
  std::exception_ptr cause_;
};

}  // namespace vemba
