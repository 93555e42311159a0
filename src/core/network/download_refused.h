#pragma once

#include "core/network/app_exception.h"

namespace vemba {

// The capped download would not fetch the file ("Couldn't open this file", "Too large to open here").
class DownloadRefused : public AppException {
public:
  using AppException::AppException;
};

}  // namespace vemba
