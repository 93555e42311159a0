#pragma once

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "core/async/abort.h"
#include "core/async/lifetime.h"
#include "core/container/node.h"

namespace vemba {

class Container;

struct ListenOptions {
  // Call the listener at once with the current value (previous: none).
  bool fireImmediately = false;
};

// Keeps an auto-dispose entry alive until closed or dropped (ref.keepAlive()).
class KeepAliveLink {
public:
  KeepAliveLink() = default;
  explicit KeepAliveLink(std::weak_ptr<detail::NodeBase> node) : node_(std::move(node)) {}
  KeepAliveLink(KeepAliveLink&&) noexcept = default;
  KeepAliveLink& operator=(KeepAliveLink&& other) noexcept {
    if (this != &other) {
      close();
      node_ = std::move(other.node_);
    }
    return *this;
  }
  KeepAliveLink(const KeepAliveLink&) = delete;
  KeepAliveLink& operator=(const KeepAliveLink&) = delete;
  ~KeepAliveLink() { close(); }

  void close();

private:
  std::weak_ptr<detail::NodeBase> node_;
};

// The handle an entry's build (and its notifier) uses to reach other entries. Valid while the entry
// lives: after it was disposed every call throws StateError, so check mounted() after a co_await.
// The methods are deliberately non-const: take `Ref&` in builders.
class Ref {
public:
  Ref() = default;
  explicit Ref(std::weak_ptr<detail::NodeBase> node) : node_(std::move(node)) {}

  // The entry's value, recording a dependency: when it changes this entry is built again.
  template <class E>
  typename E::State watch(const E& entry);
  // The entry's value without a dependency.
  template <class E>
  typename E::State read(const E& entry);
  // Calls listener(previous, next) on each change while this build lasts (until rebuild or dispose).
  template <class E, class F>
  void listen(const E& entry, F&& listener, ListenOptions options = {});
  template <class E>
  bool exists(const E& entry);
  template <class E>
  void invalidate(const E& entry);
  template <class E>
  typename E::State refresh(const E& entry);
  // Awaits the settled value of an asynchronous entry (its current build's result).
  template <class E>
  auto future(const E& entry) -> QCoro::Task<typename E::State::value_type>;

  // Builds this entry again at the end of the turn (at once when read before that).
  void invalidateSelf();
  // Runs when this build is replaced by a rebuild, or when the entry is disposed.
  void onDispose(std::function<void()> callback);
  // Ends when this build is replaced by a rebuild or the entry is disposed. Take it before the first
  // co_await of work whose result belongs to this build, check it after every one:
  //   auto alive = ref.buildGuard();  auto me = co_await api.me();  if (!alive) co_return;
  // After disposal it is a guard that already reads false.
  Lifetime::Guard buildGuard() const;
  // Aborts when this build is replaced or the entry is disposed: requests made with it stop at once.
  //   co_await api.withAbort(ref.abortSignal()).getJson(path);
  // After disposal it is an aborted signal.
  AbortSignal abortSignal() const;
  // Keeps this auto-dispose entry alive while the link is open, e.g. while a send is under way.
  [[nodiscard]] KeepAliveLink keepAlive();

  // False once the entry was disposed (or the container is gone).
  bool mounted() const;
  Container& container();
  QString name() const;

private:
  std::shared_ptr<detail::NodeBase> lock() const;

  std::weak_ptr<detail::NodeBase> node_;
};

}  // namespace vemba
