#pragma once

#include <simdjson.h>

#include <optional>
#include <string_view>

#include "core/utils/json.h"

namespace vemba {

// simdjson's document turned into the value Json::parse gives for the same text: numbers keep
// nlohmann's kinds (a non-negative integer is unsigned), a repeated key keeps its last value.
// One difference is left: "-0" reads as unsigned 0 where nlohmann keeps a signed 0 (equal values).
Json jsonFromDom(const simdjson::dom::element& value);
Json jsonFromDom(const simdjson::dom::object& value);

// UTF-8 JSON text parsed through simdjson, several times faster than Json::parse for a large reply.
// None where simdjson refuses the text (not JSON, bad UTF-8, a number it cannot hold, nesting past
// 1024): the caller then parses with Json::parse, which has the final word on such text.
std::optional<Json> parseJsonFast(std::string_view text);
// Json::parse's value for the text (discarded when it is not JSON), through the fast road first.
Json decodeJson(std::string_view text);

}  // namespace vemba
