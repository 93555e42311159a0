#pragma once

// Internals of the service container: one node per created entry. Callers use container.h.

#include <QString>

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/async/abort.h"
#include "core/async/lifetime.h"
#include "core/container/subscription.h"

namespace vemba {

class Container;

namespace detail {

struct NodeBase;

// Identifies what a widget or an entry watches, so that watching it twice subscribes once.
struct WatchKey {
  const NodeBase* node = nullptr;
  const std::type_info* selector = nullptr;  // the select() projection's type, or none
  bool operator==(const WatchKey& other) const {
    return node == other.node &&
           (selector == other.selector || (selector && other.selector && *selector == *other.selector));
  }
};

// One listen on a node: a listener, a widget's watch or a dependency of another entry.
struct Subscriber {
  std::weak_ptr<NodeBase> source;
  size_t slot = 0;
  bool active = true;
  // prev: const std::optional<State>*; next: const State*, or nullptr when the entry's build failed.
  std::function<void(const void* prev, const void* next)> notify;
};

struct NodeBase : std::enable_shared_from_this<NodeBase> {
  enum class Phase { unbuilt, building, built };

  NodeBase(Container* container, QString name, bool autoDispose, std::uint64_t sequence)
      : container(container), name(std::move(name)), autoDispose(autoDispose), sequence(sequence) {}
  virtual ~NodeBase() = default;
  NodeBase(const NodeBase&) = delete;
  NodeBase& operator=(const NodeBase&) = delete;

  // Valid only while not disposed.
  Container* container;
  const QString name;
  const bool autoDispose;
  std::uint64_t sequence;  // order of the latest build, for disposing dependents before what they watch

  Phase phase = Phase::unbuilt;
  bool dirty = false;
  bool disposed = false;
  bool candidate = false;    // queued for an auto-dispose check
  std::exception_ptr error;  // the last build threw (a sync build, or the notifier could not be made)

  std::vector<std::shared_ptr<Subscriber>> subscribers;
  size_t liveSubscribers = 0;
  size_t tombstones = 0;
  int notifying = 0;
  int keepAliveCount = 0;

  // What the current build subscribed to (dependencies and ref.listen), released on rebuild/dispose.
  std::vector<std::pair<WatchKey, Subscription>> ownSubscriptions;
  std::vector<std::function<void()>> disposers;
  std::function<void()> unregister;
  // The current build's own lifetime and abort token: both end when it is replaced or disposed.
  std::unique_ptr<Lifetime> buildLifetime = std::make_unique<Lifetime>();
  std::unique_ptr<AbortController> buildAbort = std::make_unique<AbortController>();

  bool observed() const { return liveSubscribers > 0 || keepAliveCount > 0; }

  std::shared_ptr<Subscriber> addSubscriber(std::function<void(const void*, const void*)> fn);
  void removeSubscriber(Subscriber& subscriber);
  void releaseKeepAlive();
  void notifySubscribers(const void* prev, const void* next);
  void deactivateSubscribers();

  // Builds the value (creating the notifier first) and publishes it; sets phase to built.
  virtual void performBuild() = 0;
  // A failed build: the error is kept and dependents are told.
  virtual void fail(std::exception_ptr e) = 0;
  virtual void releaseNotifier() = 0;
  // Work waiting for the current build (Container::future) is released.
  virtual void settle() {}

private:
  void compact();
};

template <class S>
struct StateNode : NodeBase {
  using NodeBase::NodeBase;

  std::optional<S> value;

  // Publishes a new value; listeners and dependents hear of it only when it differs.
  void setValue(S next) {
    if (disposed) return;
    if constexpr (std::equality_comparable<S>) {
      if (value && !error && *value == next) return;
    }
    std::optional<S> prev = std::exchange(value, std::optional<S>(std::move(next)));
    error = nullptr;
    const S current = *value;  // a listener may publish again while others still hear of this one
    notifySubscribers(&prev, &current);
  }

  void fail(std::exception_ptr e) override {
    error = std::move(e);
    const std::optional<S> prev = value;
    notifySubscribers(&prev, nullptr);
  }

  const S& current() const {
    if (error) std::rethrow_exception(error);
    return *value;
  }
};

}  // namespace detail
}  // namespace vemba
