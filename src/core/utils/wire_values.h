#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include <QLatin1String>
#include <QString>

namespace vemba {

// The enumerator whose wire text (the `values` at its index) is `wire`; `fallback` for none or another text.
template <class E, std::size_t N>
E parseWire(const std::optional<QString>& wire, const std::array<const char*, N>& values, E fallback) {
  if (!wire) return fallback;
  for (std::size_t i = 0; i < N; ++i)
    if (*wire == QLatin1String(values[i])) return static_cast<E>(i);
  return fallback;
}

}  // namespace vemba
