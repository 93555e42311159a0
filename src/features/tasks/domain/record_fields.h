#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <string_view>

#include "core/utils/json.h"

namespace vemba {

// A decoded JSON object as the task readers (task_readers.h) ask for its members. A live event's data
// (EventData) answers the same questions under the same names, so one set of readers serves a fetched
// record and an event alike. Members read as the JSON helpers read them; anything but an object has
// no members. Holds a reference: the value must outlive it.
class JsonFields {
public:
  explicit JsonFields(const Json& value) : value_(&value) {}

  bool isObject(std::string_view key) const;
  bool isString(std::string_view key) const;
  bool isNumber(std::string_view key) const;
  QString string(std::string_view key, const QString& fallback = {}) const;
  std::optional<QString> stringOrNull(std::string_view key) const;
  int integer(std::string_view key, int fallback = 0) const;
  bool boolean(std::string_view key, bool fallback = false) const;
  // The object under key, or an empty object.
  JsonFields object(std::string_view key) const;
  // The objects of the list under key, other elements dropped.
  QList<JsonFields> objects(std::string_view key) const;

private:
  const Json* member(std::string_view key) const;
  const Json* value_;
};

}  // namespace vemba
