#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include "core/utils/json.h"
#include "core/utils/json_helpers.h"

namespace vemba::records {

inline std::string text(const QString& value) { return value.toStdString(); }
inline Json textOrNull(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(); }

// An optional string, trimmed; none when the result is empty.
inline std::optional<QString> trimmedOptional(const Json& object, std::string_view key) {
  auto value = readStringOrNull(object, key);
  if (!value) return std::nullopt;
  QString trimmed = value->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// The member, or null when missing (never throws for a non-object).
inline const Json& member(const Json& object, std::string_view key) {
  static const Json none;
  if (!object.is_object()) return none;
  auto it = object.find(key);
  return it == object.end() ? none : *it;
}

}  // namespace vemba::records
