/*
 * Keeps one route per event type in a hash and the resync steps in a vector sorted as they are
 * inserted.
 */
#include "core/network/live_routes.h"

#include <algorithm>
#include <stdexcept>

namespace vemba {

void LiveRoutes::add(LiveRoute route) {
  if (routes_.contains(route.type)) throw std::logic_error("a second route for " + route.type.toStdString());
  // Copied because the same call below moves route away.
  const QString type = route.type;
  routes_.insert(type, std::move(route));
}

void LiveRoutes::add(ResyncStep step) {
  // Equal ranks stay in the order added: a new 1 put into 1, 2 lands between them.
  const auto at = std::upper_bound(steps_.begin(), steps_.end(), step.rank,
                                   [](int rank, const ResyncStep& s) { return rank < s.rank; });
  steps_.insert(at, std::move(step));
}

const LiveRoute* LiveRoutes::find(const QString& type) const {
  const auto it = routes_.constFind(type);
  return it == routes_.constEnd() ? nullptr : &*it;
}

LiveRoutes& LiveRoutes::registered() {
  static LiveRoutes routes;
  return routes;
}

}  // namespace vemba
