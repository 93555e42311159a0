/*
 * Answers version questions from two fields a test can overwrite, starting as version 1.2.3, build
 * 45.
 */
#pragma once

#include "core/platform/package_info.h"

namespace vemba {

class FakePackageInfo : public PackageInfo {
public:
  QString versionText = QStringLiteral("1.2.3");
  QString build = QStringLiteral("45");

  QString version() const override { return versionText; }
  QString buildNumber() const override { return build; }
};

}  // namespace vemba
