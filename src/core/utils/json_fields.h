#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

#include "core/utils/json.h"
#include "core/utils/json_helpers.h"

namespace vemba {

// A decoded JSON object as record readers ask for its members. A live event's data (EventData) answers
// the same questions under the same names, so one reader, written as a template over its source, serves
// a fetched record and an event alike (the tasks' and the calls' records). Members read as the JSON
// helpers read them; anything but an object has no members. Holds a reference: the value must outlive it.
class JsonFields {
public:
  explicit JsonFields(const Json& value) : value_(&value) {}

  bool isObject(std::string_view key) const;
  bool isString(std::string_view key) const;
  bool isNumber(std::string_view key) const;
  bool isArray(std::string_view key) const;
  // A member other than null.
  bool has(std::string_view key) const;
  QString string(std::string_view key, const QString& fallback = {}) const;
  std::optional<QString> stringOrNull(std::string_view key) const;
  int integer(std::string_view key, int fallback = 0) const;
  bool boolean(std::string_view key, bool fallback = false) const;
  // A number member as it stands (no rounding); none for anything else, numeric texts included.
  std::optional<double> number(std::string_view key) const;
  // A text member read as an ISO-8601 date-time (readDateOrNull).
  std::optional<QDateTime> dateOrNull(std::string_view key) const;
  // The list under key, each element in its text form (readStringListOrNull); none when it is no list.
  std::optional<QStringList> strings(std::string_view key) const;
  // The object under key, or an empty object.
  JsonFields object(std::string_view key) const;
  // The objects of the list under key, other elements dropped.
  QList<JsonFields> objects(std::string_view key) const;
  // The object itself as a record (an empty object for anything else).
  Json json() const;

private:
  const Json* member(std::string_view key) const;
  const Json* value_;
};

// The objects of a list as fields, other elements dropped; none for a non-list. The list must outlive them.
QList<JsonFields> fieldsOf(const Json& list);

// readDateOrNull over either source: only a text member, parsed as ISO-8601.
template <class Fields>
std::optional<QDateTime> fieldDateOrNull(const Fields& fields, std::string_view key) {
  return fields.dateOrNull(key);
}

// readDate over either source: 1 January 1970 00:00 UTC in place of nothing.
template <class Fields>
QDateTime fieldDate(const Fields& fields, std::string_view key) {
  if (auto time = fieldDateOrNull(fields, key)) return *time;
  return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

// An optional text member, trimmed; none when the result is empty.
template <class Fields>
std::optional<QString> fieldTrimmed(const Fields& fields, std::string_view key) {
  std::optional<QString> value = fields.stringOrNull(key);
  if (!value) return std::nullopt;
  QString trimmed = value->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

}  // namespace vemba
