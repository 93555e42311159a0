#pragma once

#include <nlohmann/json_fwd.hpp>

namespace vemba {

// The app's JSON value, declared only: headers that pass it along need not pull in the whole library.
using Json = nlohmann::ordered_json;

}  // namespace vemba
