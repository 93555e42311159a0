#pragma once

#include <QByteArray>
#include <QString>

#include "core/utils/json.h"

namespace vemba {

// The program's information file (compiled in as ":/host/Info.json"): display name, version, build number.
class BundleInfo {
public:
  // Text that is not a JSON object gives empty information.
  static BundleInfo fromJson(const QByteArray& text);
  static BundleInfo load();

  // "CFBundleDisplayName" when it is a string, else "Vemba".
  QString windowTitle() const;
  QString version() const;
  QString buildNumber() const;

private:
  QString stringAt(const char* key, const QString& fallback) const;

  Json info_ = Json::object();
};

}  // namespace vemba
