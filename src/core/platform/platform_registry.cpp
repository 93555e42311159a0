/*
 * Keeps plugins in a vector in registration order and accepts duplicate names. Lookup by name
 * returns the first match, whereas the header's find walks backwards and returns the latest of a
 * type.
 */
#include "core/platform/platform_registry.h"

namespace vemba {

void PlatformRegistry::registerPlugin(const QString& name, std::shared_ptr<PlatformPlugin> plugin) {
  entries_.emplace_back(name, std::move(plugin));
}

void PlatformRegistry::clear() { entries_.clear(); }

std::shared_ptr<PlatformPlugin> PlatformRegistry::plugin(const QString& name) const {
  for (const auto& [n, p] : entries_)
    if (n == name) return p;
  return nullptr;
}

QStringList PlatformRegistry::names() const {
  QStringList out;
  for (const auto& e : entries_) out.append(e.first);
  return out;
}

// Built on first use, so static initialisers elsewhere may call it.
PlatformRegistry& PlatformRegistry::global() {
  static PlatformRegistry registry;
  return registry;
}

}  // namespace vemba
