#pragma once

#include <optional>
#include <string_view>

#include "core/utils/json.h"

namespace vemba {

// UTF-8 JSON text parsed through simdjson's document (jsonFromDom, event_data_node.h), about a quarter
// faster than Json::parse for a large reply.
// None where simdjson refuses the text (not JSON, bad UTF-8, a number it cannot hold, nesting past
// 1024): the caller then parses with Json::parse, which has the final word on such text.
std::optional<Json> parseJsonFast(std::string_view text);
// Json::parse's value for the text (discarded when it is not JSON), through the fast road first.
Json decodeJson(std::string_view text);

}  // namespace vemba
