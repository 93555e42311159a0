#pragma once

#include <QString>

#include <optional>

#include "core/utils/json.h"

namespace vemba {

// One live event of the back-end's stream.
struct AppEvent {
  qint64 seq = 0;
  QString type;
  std::optional<QString> conversationId;
  Json data = Json::object();
  std::optional<QString> at;

  // Lenient: missing or mistyped members read as their defaults. Throws FormatError for a non-object.
  static AppEvent fromJson(const Json& json);
  Json toJson() const;
  // "AppEvent(43 message.delta c1)".
  QString toString() const;

  bool operator==(const AppEvent&) const = default;
};

}  // namespace vemba
