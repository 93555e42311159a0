#pragma once

#include <string>
#include <vector>

#include "core/utils/json.h"

namespace vemba::test {

// An object's keys in the order it holds them (the app's Json keeps the order they were written in).
inline std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

}  // namespace vemba::test
