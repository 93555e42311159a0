/*
 * Implements the Node accessors for both backings, a decoded Json and a simdjson element, and the
 * lenient member readers built on them. A reader fetches its member through at, checks the kind,
 * and answers none or the fallback when it does not fit. The kind checks come first because the
 * typed getters do not check for themselves. A Node only points at its value, so the Json or the
 * simdjson document must outlive it.
 */
#include "features/foryou/domain/foryou_json.h"

#include "core/network/event_data_node.h"

namespace vemba::foryou_json {

// Call only after isNumber: value_unsafe skips simdjson's error check.
double Node::number() const {
  if (!isDom_) return json_->get<double>();
  switch (dom_.type()) {
    case simdjson::dom::element_type::INT64: return double(dom_.get_int64().value_unsafe());
    case simdjson::dom::element_type::UINT64: return double(dom_.get_uint64().value_unsafe());
    default: return dom_.get_double().value_unsafe();
  }
}

long long Node::integer() const {
  if (!isDom_) return json_->get<long long>();
  // A value above the signed range arrives as UINT64 and wraps in the cast: 18446744073709551615
  // reads as -1.
  if (dom_.type() == simdjson::dom::element_type::UINT64) return static_cast<long long>(dom_.get_uint64().value_unsafe());
  return dom_.get_int64().value_unsafe();
}

Node Node::at(std::string_view key) const {
  if (isDom_) {
    simdjson::dom::object object;
    // get returns an error code, which is non-zero when the element is not an object.
    if (dom_.get_object().get(object)) return Node();
    // Every member is looked at: Json::parse keeps a repeated key's last value.
    Node found;
    for (auto it = object.begin(); it != object.end(); ++it)
      if (it.key_equals(key)) found = Node(it.value());
    return found;
  }
  if (!json_ || !json_->is_object()) return Node();
  auto it = json_->find(key);
  return it == json_->end() ? Node() : Node(*it);
}

Json Node::toJson() const {
  if (isDom_) return jsonFromDom(dom_);
  return json_ ? *json_ : Json();
}

std::string Node::dump() const {
  // The replace handler matters: by default dump throws on invalid UTF-8, and these readers must
  // not throw.
  const auto text = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
  if (isDom_) return text(jsonFromDom(dom_));
  return text(json_ ? *json_ : Json());
}

QString stringText(const Node& value) {
  const std::string_view text = value.string();
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::optional<QString> textOf(const Node& value) {
  // Comes before the dump, which would turn null into the text "null".
  if (value.isNull()) return std::nullopt;
  if (value.isString()) return stringText(value);
  return QString::fromStdString(value.dump());
}

std::optional<QString> trimmedAt(const Node& object, std::string_view key) {
  auto text = textAt(object, key);
  if (!text) return std::nullopt;
  return orNone(text->trimmed());
}

// Unlike trimmedAt, which reads the number 3 as "3", this gives none for it.
std::optional<QString> trimmedStringAt(const Node& object, std::string_view key) {
  const Node value = at(object, key);
  if (!value.isString()) return std::nullopt;
  return orNone(stringText(value).trimmed());
}

std::optional<QString> readableAt(const Node& object, std::string_view key) {
  return orNone(readableText(textAt(object, key)).trimmed());
}

std::optional<QString> readableTitleAt(const Node& object, std::string_view key) {
  return orNone(readableTitle(textAt(object, key)).trimmed());
}

int intAt(const Node& object, std::string_view key, int fallback) {
  const Node value = at(object, key);
  // readInt reads nothing but numbers and texts; only those are worth a Json of their own.
  if (!value.isNumber() && !value.isString()) return fallback;
  // readInt looks a member up by key, so the single value is wrapped in a small object instead of
  // copying the whole record.
  Json holder = Json::object();
  holder[std::string(key)] = value.toJson();
  return readInt(holder, key, fallback);
}

bool boolAt(const Node& object, std::string_view key, bool fallback) {
  const Node value = at(object, key);
  // The text "true" or the number 1 is not a boolean here and gives the fallback.
  return value.isBool() ? value.boolean() : fallback;
}

std::optional<QDateTime> timeAt(const Node& object, std::string_view key) {
  const Node value = at(object, key);
  if (!value.isString()) return std::nullopt;
  return parseIsoDateTime(stringText(value));
}

bool isIconName(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_')) return false;
  }
  return true;
}

std::optional<QString> pillArtUrl(const Node& value) {
  static const QString prefix = QStringLiteral("/v1/pill-art/");
  const Node member = at(value, "url");
  auto url = textOf(member);
  // textOf also gives text for numbers and objects, so the kind is checked as well.
  if (!url || !member.isString()) return std::nullopt;
  const QString trimmed = url->trimmed();
  if (!trimmed.startsWith(prefix)) return std::nullopt;
  const QString name = trimmed.mid(prefix.size());
  // Dots are allowed one at a time, so ".." needs a check of its own.
  if (name.isEmpty() || name.contains(QStringLiteral(".."))) return std::nullopt;
  // A slash, "%" or "?" fails here, which keeps the name a single path segment:
  // "/v1/pill-art/cab_2.png" passes and "/v1/pill-art/a/b.png" does not.
  for (QChar c : name) {
    const char16_t u = c.unicode();
    const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' ||
                    u == u'_' || u == u'-';
    if (!ok) return std::nullopt;
  }
  return trimmed;
}

}  // namespace vemba::foryou_json
