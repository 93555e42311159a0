#pragma once

#include "core/network/app_exception.h"

namespace vemba {

// A sign-in failure the user is meant to read; the sign-in screen shows its message unchanged.
class SignInException : public AppException {
public:
  using AppException::AppException;
};

}  // namespace vemba
