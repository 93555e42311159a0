#pragma once

#include <nlohmann/json.hpp>

namespace vemba {

// Ordered: rows, written records and request bodies keep the key order they were given in.
using Json = nlohmann::ordered_json;

}  // namespace vemba
