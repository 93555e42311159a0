#pragma once

#include <QDateTime>
#include <QString>

#include "core/utils/json.h"

namespace vemba {

// One remembered fact.
struct Memory {
  QString id;
  QString text;
  QDateTime createdAt;

  // Never fails: missing texts are empty, a missing or unreadable date is 1 January 1970 UTC.
  static Memory fromJson(const Json& json);
  bool operator==(const Memory&) const = default;
};

}  // namespace vemba
