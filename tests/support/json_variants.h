#pragma once

#include <vector>

#include "core/utils/json.h"

namespace vemba::test {

// Values a lenient reader must take in any member: of every JSON kind, numbers past int's range and
// texts that look like numbers, dates and padding.
inline const std::vector<Json>& oddValues() {
  static const std::vector<Json> values{
      nullptr,
      true,
      false,
      0,
      -7,
      2.9,
      -0.0,
      1e20,
      Json(std::uint64_t(18446744073709551615ULL)),
      "",
      "  ",
      " x ",
      "12",
      " 0x1F ",
      "2025-06-11T10:00:00Z",
      "2025-06-11T10:00:00.5+02:00",
      "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8D\xBD",
      Json::array(),
      Json::array({1, "a", nullptr, Json::object()}),
      Json::object(),
      Json{{"id", "z"}, {"site", " s "}},
  };
  return values;
}

// The record, then for each member (and each member of the objects inside it, to `depth` levels) the
// record with that member taken out and with it replaced by each odd value.
inline std::vector<Json> variantsOf(const Json& record, int depth = 2) {
  std::vector<Json> out{record};
  if (!record.is_object() || depth == 0) return out;
  for (auto it = record.begin(); it != record.end(); ++it) {
    Json without = record;
    without.erase(it.key());
    out.push_back(std::move(without));
    for (const Json& value : oddValues()) {
      Json changed = record;
      changed[it.key()] = value;
      out.push_back(std::move(changed));
    }
    if (it->is_object()) {
      for (Json& inner : variantsOf(*it, depth - 1)) {
        Json changed = record;
        changed[it.key()] = std::move(inner);
        out.push_back(std::move(changed));
      }
    } else if (it->is_array() && !it->empty() && it->front().is_object()) {
      for (Json& inner : variantsOf(it->front(), depth - 1)) {
        Json changed = record;
        changed[it.key()][0] = std::move(inner);
        out.push_back(std::move(changed));
      }
    }
  }
  return out;
}

}  // namespace vemba::test
