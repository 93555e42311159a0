#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/async/latest_throttle.h"
#include "core/async/lifetime.h"
#include "core/network/app_event.h"
#include "core/utils/json.h"

namespace vemba {

class Container;

// The feature state live events change. Each feature fills its hooks where the app is put together;
// a hook touches only state that already exists in the container (the workspace task state is
// created on demand), and an empty hook means nobody holds such state in this build.
struct AppEventTargets {
  using Id = QString;
  // ThreadNotifier::applyEvent on threadProvider(id), when that entry exists.
  std::function<void(Container&, const Id&, const AppEvent&)> thread;
  // Reads the conversation from the event's data and upserts it into the list (when the list
  // exists); gives the conversation's id, or nothing when the record is unreadable.
  std::function<std::optional<Id>(Container&, const Json& data)> upsertConversation;
  std::function<void(Container&, const Id&)> removeConversation;
  // The newest frame of a conversation (already throttled).
  std::function<void(Container&, const Id&, const Json& data)> browserFrame;
  std::function<void(Container&, const Id&, const Json& data)> taskUpdated;
  std::function<void(Container&, const Id&, const Json& data)> taskStep;
  std::function<void(Container&, const Id&, const Json& data)> workspaceUpdated;
  std::function<void(Container&, const Id&, const Json& data)> workspaceStep;
  std::function<void(Container&, const Json& data)> appUpdated;
  std::function<void(Container&, const QList<Json>& items)> accountsUpdated;
  // Throws when the call record is unreadable.
  std::function<void(Container&, const Json& data)> callUpdated;
  std::function<void(Container&)> forYouUpdated;
  std::function<void(Container&)> forYouInvites;

  // Fetching again after a reconnect.
  std::function<void(Container&)> refreshConversations;
  std::function<std::optional<Id>(Container&)> openConversationId;
  std::function<void(Container&, const Id&)> refreshThread;
  std::function<void(Container&, const Id&)> refreshBrowserTask;
  std::function<void(Container&, const Id&)> loadWorkspace;
  std::function<void(Container&)> refreshApps;
  std::function<void(Container&)> refreshAccounts;
  std::function<void(Container&)> refreshForYou;
  std::function<void(Container&)> refreshCalls;
};

// Applies each live event to the state it changes, through one table of event types, after beating
// the conversation's pulse. Made with each event connection and disposed with it.
class AppEventDispatcher {
public:
  static constexpr Duration kFrameInterval{500};

  AppEventDispatcher(Container& container, AppEventTargets targets);
  ~AppEventDispatcher();
  AppEventDispatcher(const AppEventDispatcher&) = delete;
  AppEventDispatcher& operator=(const AppEventDispatcher&) = delete;

  // A failure of a target is thrown to the caller (the connection logs it and goes on).
  void dispatch(const AppEvent& event);
  void resync(bool resumed, bool resync);
  void dispose();

  // Event types with a route of their own (the others only beat the pulse).
  static QList<QString> routedTypes();
  // Conversations whose frame throttle is alive; a throttle goes once its interval passes quietly
  // or its conversation is deleted.
  int frameThrottles() const { return int(throttles_.size()); }

private:
  using Route = void (AppEventDispatcher::*)(const AppEvent&);
  static const QHash<QString, Route>& routes();

  void toThread(const std::optional<QString>& id, const AppEvent& event);
  void messageEvent(const AppEvent& event);
  void conversationUpdated(const AppEvent& event);
  void conversationDeleted(const AppEvent& event);
  void browserFrame(const AppEvent& event);
  void taskUpdated(const AppEvent& event);
  void taskStep(const AppEvent& event);
  void workspaceUpdated(const AppEvent& event);
  void workspaceStep(const AppEvent& event);
  void appUpdated(const AppEvent& event);
  void accountsUpdated(const AppEvent& event);
  void callUpdated(const AppEvent& event);
  void forYouUpdated(const AppEvent& event);
  void forYouInvites(const AppEvent& event);
  void notify(const AppEvent& event);

  Container& container_;
  AppEventTargets targets_;
  QHash<QString, std::shared_ptr<LatestThrottle<Json>>> throttles_;
  Lifetime lifetime_;
};

}  // namespace vemba
