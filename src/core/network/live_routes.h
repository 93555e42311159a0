#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/network/app_event.h"

namespace vemba {

class Container;

// How one event type reaches the feature that owns it. The feature reads the event's data into its
// own typed values and changes only state that already exists in the container.
struct LiveRoute {
  QString type{};
  std::function<void(Container&, const AppEvent&)> apply{};
  // The data member naming the conversation whose pulse the event beats when the envelope names none.
  std::string pulseKey = "conversationId";
  // Only the newest event of a conversation (named by the envelope) goes through, at most once per
  // frame interval; events without a conversation go nowhere.
  bool latestPerConversation = false;
  // After this event nothing of its conversation (the envelope's, or the one this data member names)
  // is held back any more.
  std::optional<std::string> endsConversationKey{};
};

// What a feature fetches again when the stream comes back.
struct ResyncStep {
  enum class When { afterReconnect, onlyOnResync };
  // Steps run by rank, lowest first.
  int rank = 0;
  When when = When::afterReconnect;
  std::function<void(Container&)> run{};
};

// The routes and resync steps of the live stream. Features add theirs from their own folder, through a
// LiveRegistration; the router itself knows only the envelope.
class LiveRoutes {
public:
  // Throws std::logic_error when the type has a route already: one feature owns each type.
  void add(LiveRoute route);
  void add(ResyncStep step);

  const LiveRoute* find(const QString& type) const;
  QList<QString> types() const { return routes_.keys(); }
  // In rank order.
  const std::vector<ResyncStep>& resyncSteps() const { return steps_; }

  // Everything the features of this build registered.
  static LiveRoutes& registered();

private:
  QHash<QString, LiveRoute> routes_;
  std::vector<ResyncStep> steps_;
};

// A feature's registration, made once as the program loads: a namespace-scope
// `const LiveRegistration registration([](LiveRoutes& routes) { ... });` in the feature's own .cpp.
struct LiveRegistration {
  explicit LiveRegistration(void (*add)(LiveRoutes&)) { add(LiveRoutes::registered()); }
};

}  // namespace vemba
