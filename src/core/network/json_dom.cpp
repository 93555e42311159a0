#include "core/network/json_dom.h"

#include <algorithm>
#include <vector>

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

namespace {

// A parser with the buffer its input is copied into (simdjson reads a little past the end of a text).
struct DomReader {
  simdjson::dom::parser parser;
  std::vector<char> padded;

  bool read(std::string_view text, const std::function<void(const simdjson::dom::element&)>& use) {
    const size_t size = text.size() + simdjson::SIMDJSON_PADDING;
    if (padded.size() < size) padded.resize(size);
    std::copy(text.begin(), text.end(), padded.begin());
    std::fill_n(padded.begin() + ptrdiff_t(text.size()), simdjson::SIMDJSON_PADDING, '\0');
    simdjson::dom::element root;
    if (parser.parse(padded.data(), text.size(), /*realloc_if_needed=*/false).get(root)) return false;
    use(root);
    return true;
  }
};

}  // namespace

bool readDom(std::string_view text, const std::function<void(const simdjson::dom::element&)>& read) {
  // Kept per thread so a reply reuses the buffers of the last; dropped after a very large one. A read
  // that parses another text meanwhile gets a reader of its own, so the document being read stays.
  thread_local DomReader reader;
  thread_local bool busy = false;
  if (busy) return DomReader().read(text, read);
  constexpr size_t kKeepCapacity = size_t(4) << 20;
  busy = true;
  struct Done {
    ~Done() {
      busy = false;
      if (reader.parser.capacity() > kKeepCapacity) reader = DomReader();
    }
  } done;
  return reader.read(text, read);
}

std::optional<Json> parseJsonFast(std::string_view text) {
  std::optional<Json> out;
  readDom(text, [&](const simdjson::dom::element& root) { out = jsonFromDom(root); });
  return out;
}

Json decodeJson(std::string_view text) {
  if (std::optional<Json> value = parseJsonFast(text)) return std::move(*value);
  return Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

}  // namespace vemba
