#pragma once

#include <QDateTime>
#include <QString>

#include "core/utils/json.h"

namespace vemba {

// One fact the assistant keeps about the user.
struct Memory {
  QString id;
  QString text;
  QDateTime createdAt;

  // Never fails: missing texts are empty, a missing or unreadable date is 1 January 1970 UTC.
  static Memory fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const Memory&) const = default;
};

}  // namespace vemba
