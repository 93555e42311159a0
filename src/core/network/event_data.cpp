#include "core/network/event_data.h"

#include <cmath>
#include <limits>

#include "core/network/event_data_node.h"
#include "core/utils/format_error.h"
#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

const char* typeName(element_type type) {
  switch (type) {
    case element_type::OBJECT: return "object";
    case element_type::ARRAY: return "array";
    case element_type::STRING: return "string";
    case element_type::BOOL: return "boolean";
    case element_type::NULL_VALUE: return "null";
    default: return "number";
  }
}

// The rare shapes go through the record readers, so both read a value alike.
Json asRecord(const element& value) { return jsonFromDom(value); }

std::optional<element> memberOf(const EventData::Node* node, std::string_view key) {
  if (!node) return std::nullopt;
  element value;
  if (node->object.at_key(key).get(value) != simdjson::SUCCESS) return std::nullopt;
  return value;
}

}  // namespace

namespace {

// One allocation holds the document and both views of it.
struct Parsed {
  simdjson::dom::document document;
  EventData::Node top;
  EventData::Node member;
};

ParsedEvent parseInto(simdjson::dom::parser& parser, const char* data, size_t size, std::string_view member,
                      qsizetype textFrom) {
  auto parsed = std::make_shared<Parsed>();
  element root;
  if (const auto error =
          parser.parse_into_document(parsed->document, reinterpret_cast<const uint8_t*>(data), size, false).get(root))
    throw FormatError(QStringLiteral("Unreadable JSON: ") + QString::fromUtf8(simdjson::error_message(error)));
  if (root.get_object().get(parsed->top.object) != simdjson::SUCCESS)
    throw FormatError(QStringLiteral("Expected a JSON object, got ") + QString::fromLatin1(typeName(root.type())));
  ParsedEvent out{EventData(std::shared_ptr<const EventData::Node>(parsed, &parsed->top)), EventData()};
  element value;
  if (!member.empty() && parsed->top.object.at_key(member).get(value) == simdjson::SUCCESS &&
      value.get_object().get(parsed->member.object) == simdjson::SUCCESS) {
    if (textFrom > 0) {
      for (const auto field : parsed->member.object) {
        std::string_view text;
        if (field.value.get_string().get(text) == simdjson::SUCCESS && qsizetype(text.size()) >= textFrom)
          parsed->member.texts.emplace_back(field.key, QString::fromUtf8(text.data(), qsizetype(text.size())));
      }
    }
    out.member = EventData(std::shared_ptr<const EventData::Node>(parsed, &parsed->member));
  }
  return out;
}

// The text made ahead for the first member named `key`, as at_key finds it.
const QString* textAhead(const EventData::Node* node, std::string_view key) {
  if (!node) return nullptr;
  for (const auto& [name, text] : node->texts)
    if (name == key) return &text;
  return nullptr;
}

}  // namespace

ParsedEvent parseEventObject(QByteArrayView text, std::string_view member) {
  // The parser reads a little past the end of its input: a padded copy, reused.
  thread_local simdjson::dom::parser parser;
  thread_local std::string padded;
  padded.reserve(size_t(text.size()) + simdjson::SIMDJSON_PADDING);
  padded.assign(text.data(), size_t(text.size()));
  return parseInto(parser, padded.data(), padded.size(), member, 0);
}

ParsedEvent parseOwnedEventObject(QByteArray text, std::string_view member, qsizetype textFrom) {
  // The room the parser reads past the end, made in the frame itself: no copy of it.
  const qsizetype size = text.size();
  text.reserve(size + qsizetype(simdjson::SIMDJSON_PADDING));
  simdjson::dom::parser parser;
  return parseInto(parser, text.constData(), size_t(size), member, textFrom);
}

EventData::EventData() = default;

EventData::EventData(const Json& record) {
  if (!record.is_object() || record.empty()) return;
  const std::string text = record.dump(-1, ' ', false, Json::error_handler_t::replace);
  *this = parseEventObject(QByteArrayView(text.data(), qsizetype(text.size()))).top;
}

bool EventData::empty() const { return !node_ || node_->object.size() == 0; }

QString EventData::string(std::string_view key, const QString& fallback) const {
  if (const QString* text = textAhead(node_.get(), key)) return *text;
  const auto value = memberOf(node_.get(), key);
  if (!value || value->is_null()) return fallback;
  std::string_view text;
  if (value->get_string().get(text) == simdjson::SUCCESS) return QString::fromUtf8(text.data(), qsizetype(text.size()));
  return readString(Json{{"v", asRecord(*value)}}, "v", fallback);
}

std::optional<QString> EventData::stringOrNull(std::string_view key) const {
  if (const QString* text = textAhead(node_.get(), key)) return *text;
  const auto value = memberOf(node_.get(), key);
  if (!value || value->is_null()) return std::nullopt;
  std::string_view text;
  if (value->get_string().get(text) == simdjson::SUCCESS) return QString::fromUtf8(text.data(), qsizetype(text.size()));
  return readString(Json{{"v", asRecord(*value)}}, "v");
}

int EventData::integer(std::string_view key, int fallback) const {
  const auto value = memberOf(node_.get(), key);
  if (!value) return fallback;
  int64_t n = 0;
  if (value->get_int64().get(n) == simdjson::SUCCESS) {
    if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(n);
  }
  return readInt(Json{{"v", asRecord(*value)}}, "v", fallback);
}

bool EventData::boolean(std::string_view key, bool fallback) const {
  const auto value = memberOf(node_.get(), key);
  bool b = false;
  return value && value->get_bool().get(b) == simdjson::SUCCESS ? b : fallback;
}

bool EventData::isObject(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  return value && value->is_object();
}

bool EventData::isString(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  return value && value->is_string();
}

bool EventData::isNumber(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  return value && value->is_number();
}

bool EventData::isArray(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  return value && value->is_array();
}

std::optional<double> EventData::number(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  double d = 0;
  if (!value || !value->is_number() || value->get_double().get(d) != simdjson::SUCCESS) return std::nullopt;
  return d;
}

std::optional<QStringList> EventData::strings(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  if (!value || !value->is_array()) return std::nullopt;
  return readStringListOrNull(Json{{"v", asRecord(*value)}}, "v");
}

QList<EventData> EventData::objects(std::string_view key) const {
  QList<EventData> out;
  const auto value = memberOf(node_.get(), key);
  simdjson::dom::array array;
  if (!value || value->get_array().get(array) != simdjson::SUCCESS) return out;
  for (const element item : array) {
    simdjson::dom::object object;
    if (item.get_object().get(object) == simdjson::SUCCESS)
      out.append(EventData(std::make_shared<const Node>(Node{node_, object, {}})));
  }
  return out;
}

EventData EventData::object(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  simdjson::dom::object object;
  if (!value || value->get_object().get(object) != simdjson::SUCCESS) return {};
  return EventData(std::make_shared<const Node>(Node{node_, object, {}}));
}

Json EventData::json() const {
  if (!node_) return Json::object();
  return jsonFromDom(node_->object);
}

bool operator==(const EventData& a, const EventData& b) { return a.json() == b.json(); }

bool operator==(const EventData& a, const Json& b) { return a.json() == b; }

}  // namespace vemba
