/*
 * Passes live events to the routes of their features. dispatch() beats the conversation's pulse
 * first, then applies the event at once or, where a route wants only the newest, leaves it with a
 * throttle in throttles_ that calls apply() in its own time. An event that ends a conversation
 * drops its throttles. Delayed callbacks reach back into this object, so dispose() cancels them
 * before it goes.
 */
#include "core/network/app_event_dispatcher.h"

#include "core/async/scheduler.h"
#include "core/container/container.h"
#include "core/network/events_providers.h"
#include "core/utils/debug_log.h"

namespace vemba {

namespace {

bool hasConversation(const std::optional<QString>& id) { return id && !id->isEmpty(); }

// A throttle's key: its conversation first, so that one conversation's are found by prefix.
QString throttleKey(const QString& conversationId, const QString& type) { return conversationId + u'\n' + type; }

}  // namespace

AppEventDispatcher::AppEventDispatcher(Container& container, LiveRoutes routes)
    : container_(container), routes_(std::move(routes)) {}

AppEventDispatcher::~AppEventDispatcher() { dispose(); }

void AppEventDispatcher::dispatch(const AppEvent& event) {
  const LiveRoute* route = routes_.find(event.type);
  std::optional<QString> pulseId = event.conversationId;
  // Only an absent id is looked up in the data; one present but empty stays empty and beats
  // nothing.
  if (!pulseId) pulseId = event.data.stringOrNull(route ? std::string_view(route->pulseKey) : std::string_view("conversationId"));
  if (hasConversation(pulseId)) container_.read(eventPulseProvider)->beat(*pulseId);
  if (!route) return;

  if (route->latestPerConversation) {
    if (hasConversation(event.conversationId)) holdBack(*route, event);
    return;
  }
  apply(*route, event);
  if (route->endsConversationKey) {
    const QString id = event.conversationId ? *event.conversationId
                                            : event.data.string(*route->endsConversationKey);
    // Nothing of an ended conversation is drawn again: its held-back events go with it.
    const QString prefix = id + u'\n';
    // The line break closes the id, so ending c1 matches "c1\nmessage.delta" but not
    // "c12\nmessage.delta".
    for (auto it = throttles_.begin(); it != throttles_.end();) {
      if (it.key().startsWith(prefix)) {
        (*it)->cancel();
        it = throttles_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

void AppEventDispatcher::apply(const LiveRoute& route, const AppEvent& event) {
  try {
    route.apply(container_, event);
  } catch (const std::exception& error) {
    debugLog(route.type + QStringLiteral(" not read: ") + QString::fromUtf8(error.what()));
  }
}

void AppEventDispatcher::holdBack(const LiveRoute& route, const AppEvent& event) {
  const QString key = throttleKey(*event.conversationId, route.type);
  auto& throttle = throttles_[key];
  if (!throttle) {
    auto alive = lifetime_.guard();
    const QString type = route.type;
    throttle = std::make_shared<LatestThrottle<AppEvent>>(
        kFrameInterval,
        [this, type](const AppEvent& newest) {
          if (const LiveRoute* r = routes_.find(type)) apply(*r, newest);
        },
        [this, alive, key] {
          // A quiet interval: forget the throttle (a new one lets the next event through at once, as
          // this one would). Not from inside its own timer.
          Scheduler::microtask([this, alive, key] {
            if (!alive) return;
            // An event may have come since the interval went quiet, or the entry may be gone, so
            // both are checked again.
            if (auto it = throttles_.find(key); it != throttles_.end() && (*it)->isIdle()) throttles_.erase(it);
          });
        });
  }
  // Adding can run the route at once, and that may change throttles_; this copy keeps the throttle
  // alive even if its entry goes.
  std::shared_ptr<LatestThrottle<AppEvent>> keep = throttle;
  keep->add(event);
}

void AppEventDispatcher::resync(bool resumed, bool resync) {
  if (!resumed && !resync) return;
  // With resync every step runs; with resumed alone, just the afterReconnect ones.
  for (const ResyncStep& step : routes_.resyncSteps())
    if (resync || step.when == ResyncStep::When::afterReconnect) step.run(container_);
}

void AppEventDispatcher::dispose() {
  // Ended first, so a queued microtask finds alive false and leaves the map alone.
  lifetime_.end();
  for (auto& throttle : throttles_) throttle->cancel();
  throttles_.clear();
}

}  // namespace vemba
