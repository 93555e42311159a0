#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

#include "core/async/latest_throttle.h"
#include "core/async/lifetime.h"
#include "core/network/app_event.h"
#include "core/network/live_routes.h"

namespace vemba {

class Container;

// Beats the conversation's pulse for each live event, then hands it to the route its owning feature
// registered for its type. Made with each event connection and disposed with it.
class AppEventDispatcher {
public:
  static constexpr Duration kFrameInterval{500};

  AppEventDispatcher(Container& container, LiveRoutes routes = LiveRoutes::registered());
  ~AppEventDispatcher();
  AppEventDispatcher(const AppEventDispatcher&) = delete;
  AppEventDispatcher& operator=(const AppEventDispatcher&) = delete;

  // A route that fails writes one line ("<type> not read: <why>") and the stream goes on.
  void dispatch(const AppEvent& event);
  void resync(bool resumed, bool resync);
  void dispose();

  // Event types with a route of their own (the others only beat the pulse).
  QList<QString> routedTypes() const { return routes_.types(); }
  // Conversations whose held-back events are alive; each goes once its interval passes quietly or its
  // conversation ends.
  int frameThrottles() const { return int(throttles_.size()); }

private:
  void apply(const LiveRoute& route, const AppEvent& event);
  void holdBack(const LiveRoute& route, const AppEvent& event);

  Container& container_;
  LiveRoutes routes_;
  // By type and conversation.
  QHash<QString, std::shared_ptr<LatestThrottle<AppEvent>>> throttles_;
  Lifetime lifetime_;
};

}  // namespace vemba
