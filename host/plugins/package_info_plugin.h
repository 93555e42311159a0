#pragma once

#include "core/platform/package_info.h"

namespace vemba {

// Version and build number from the program's information file.
class PackageInfoPlugin : public PackageInfo {
public:
  PackageInfoPlugin(QString version, QString buildNumber)
      : version_(std::move(version)), buildNumber_(std::move(buildNumber)) {}

  QString version() const override { return version_; }
  QString buildNumber() const override { return buildNumber_; }

private:
  QString version_;
  QString buildNumber_;
};

}  // namespace vemba
