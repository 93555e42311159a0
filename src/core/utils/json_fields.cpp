/*
 * Reads members of a JSON value through a light view that keeps only a pointer to it. The type
 * checks and the number, object and list readers look the key up through one shared lookup, while
 * texts, integers, booleans and dates go to the JSON helpers. Nested objects and list items come
 * back as further views into the same value, so a view chain stays usable only while the root
 * value lives unchanged.
 */
#include "core/utils/json_fields.h"

#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

// Static because views keep a pointer to it: a local empty object would dangle as soon as the view
// was returned.
const Json& emptyObject() {
  static const Json empty = Json::object();
  return empty;
}

}  // namespace

// Null stands for both a non-object and a missing key; a member holding JSON null still gives a
// pointer, which is why has() tests for it separately.
const Json* JsonFields::member(std::string_view key) const {
  if (!value_->is_object()) return nullptr;
  const auto it = value_->find(key);
  return it == value_->end() ? nullptr : &*it;
}

bool JsonFields::isObject(std::string_view key) const {
  const Json* v = member(key);
  return v && v->is_object();
}

bool JsonFields::isString(std::string_view key) const {
  const Json* v = member(key);
  return v && v->is_string();
}

bool JsonFields::isNumber(std::string_view key) const {
  const Json* v = member(key);
  return v && v->is_number();
}

bool JsonFields::isArray(std::string_view key) const {
  const Json* v = member(key);
  return v && v->is_array();
}

bool JsonFields::has(std::string_view key) const {
  const Json* v = member(key);
  return v && !v->is_null();
}

QString JsonFields::string(std::string_view key, const QString& fallback) const {
  return readString(*value_, key, fallback);
}

std::optional<QString> JsonFields::stringOrNull(std::string_view key) const { return readStringOrNull(*value_, key); }

int JsonFields::integer(std::string_view key, int fallback) const { return readInt(*value_, key, fallback); }

bool JsonFields::boolean(std::string_view key, bool fallback) const { return readBool(*value_, key, fallback); }

std::optional<double> JsonFields::number(std::string_view key) const {
  const Json* v = member(key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::optional<QDateTime> JsonFields::dateOrNull(std::string_view key) const { return readDateOrNull(*value_, key); }

std::optional<QStringList> JsonFields::strings(std::string_view key) const {
  return readStringListOrNull(*value_, key);
}

JsonFields JsonFields::object(std::string_view key) const {
  const Json* v = member(key);
  return JsonFields(v && v->is_object() ? *v : emptyObject());
}

QList<JsonFields> JsonFields::objects(std::string_view key) const {
  QList<JsonFields> out;
  const Json* v = member(key);
  if (!v || !v->is_array()) return out;
  for (const Json& item : *v)
    if (item.is_object()) out.append(JsonFields(item));
  return out;
}

// Returns a deep copy, so unlike the views the result may outlive the source.
Json JsonFields::json() const { return value_->is_object() ? *value_ : emptyObject(); }

QList<JsonFields> fieldsOf(const Json& list) {
  QList<JsonFields> out;
  if (!list.is_array()) return out;
  for (const Json& item : list)
    if (item.is_object()) out.append(JsonFields(item));
  return out;
}

}  // namespace vemba
