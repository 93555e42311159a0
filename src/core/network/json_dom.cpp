#include "core/network/json_dom.h"

#include "core/network/event_data_node.h"

namespace vemba {

Json jsonFromDom(const simdjson::dom::object& value) {
  Json object = Json::object();
  auto& members = object.get_ref<Json::object_t&>();
  for (const auto field : value) {
    // Assigned, not emplaced: a repeated key keeps its last value, as Json::parse does.
    members[std::string(field.key)] = jsonFromDom(field.value);
  }
  return object;
}

Json jsonFromDom(const simdjson::dom::element& value) {
  using simdjson::dom::element_type;
  switch (value.type()) {
    case element_type::OBJECT: return jsonFromDom(simdjson::dom::object(value));
    case element_type::ARRAY: {
      Json array = Json::array();
      auto& items = array.get_ref<Json::array_t&>();
      const simdjson::dom::array list(value);
      items.reserve(list.size());
      for (const auto item : list) items.push_back(jsonFromDom(item));
      return array;
    }
    case element_type::STRING: return Json(std::string(std::string_view(value)));
    case element_type::INT64: {
      const int64_t n = int64_t(value);
      if (n >= 0) return Json(uint64_t(n));
      return Json(n);
    }
    case element_type::UINT64: return Json(uint64_t(value));
    case element_type::DOUBLE: return Json(double(value));
    case element_type::BOOL: return Json(bool(value));
    case element_type::NULL_VALUE: return Json(nullptr);
  }
  return Json();
}

std::optional<Json> parseJsonFast(std::string_view text) {
  // Kept per thread so a reply reuses the buffers of the last; dropped after a very large one.
  thread_local simdjson::dom::parser parser;
  constexpr size_t kKeepCapacity = size_t(4) << 20;
  simdjson::dom::element root;
  const auto error = parser.parse(text.data(), text.size(), /*realloc_if_needed=*/true).get(root);
  std::optional<Json> out;
  if (!error) out = jsonFromDom(root);
  if (parser.capacity() > kKeepCapacity) parser = simdjson::dom::parser();
  return out;
}

Json decodeJson(std::string_view text) {
  if (std::optional<Json> value = parseJsonFast(text)) return std::move(*value);
  return Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

}  // namespace vemba
