#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

#include "core/async/broadcast.h"
#include "core/async/lifetime.h"
#include "core/container/async_value.h"
#include "core/container/ref.h"
#include "core/container/state_error.h"

namespace vemba {

namespace detail {
struct NotifierAccess;
}

// Base of every notifier: the object that owns an entry's state. One instance lives as long as its
// entry; a rebuild (a watched entry changed, or an invalidate) runs build() again on the same
// instance, after the previous build's onDispose callbacks.
class NotifierBase {
public:
  virtual ~NotifierBase() = default;

  // False once the entry was disposed.
  bool mounted() const { return ref_.mounted(); }
  // Ends when the entry is disposed (not at a rebuild): for work that outlives one build, such as
  // a send the user started. Work whose result belongs to the current build uses buildGuard().
  const Lifetime& lifetime() const { return lifetime_; }
  // Ends at the next rebuild or at disposal: `auto alive = buildGuard();` before a co_await,
  // `if (!alive) co_return;` after it. See Ref::buildGuard.
  Lifetime::Guard buildGuard() const { return ref_.buildGuard(); }
  // Aborts at the next rebuild or at disposal; see Ref::abortSignal.
  AbortSignal abortSignal() const { return ref_.abortSignal(); }

protected:
  NotifierBase() = default;
  // Usable from the first build() on (not in the constructor).
  Ref& ref() { return ref_; }

private:
  friend struct detail::NotifierAccess;
  Ref ref_;
  Lifetime lifetime_;
};

namespace detail {

template <class S>
class StatefulNotifier : public NotifierBase {
public:
  using State = S;

  // The current state; while a rebuild runs, the state of the previous build.
  const S& state() const {
    auto node = node_.lock();
    if (!node || !node->value) throw StateError(QStringLiteral("the notifier has no state yet"));
    return *node->value;
  }
  bool hasState() const {
    auto node = node_.lock();
    return node && node->value.has_value();
  }

protected:
  // Publishes a new state (listeners hear of it only when it differs); ignored once disposed.
  void setState(S next) {
    if (auto node = node_.lock()) node->setValue(std::move(next));
  }
  // As setState, but only while the build `build` was taken from lasts (see buildGuard()).
  void setState(S next, const Lifetime::Guard& build) {
    if (build) setState(std::move(next));
  }

private:
  friend struct NotifierAccess;
  std::weak_ptr<StateNode<S>> node_;
};

}  // namespace detail

// A notifier with a synchronous state: `class ThreadNotifier : public Notifier<ThreadState>`.
// A family member's notifier receives its key through its constructor when it has one taking it.
template <class S>
class Notifier : public detail::StatefulNotifier<S> {
public:
  static constexpr bool isAsync = false;
  virtual S build() = 0;
};

// A notifier whose state is an AsyncValue<V> built by a coroutine. While a rebuild runs the state is
// loading with the previous value; a failed build keeps it too. The results of a build that a later
// build (or disposal) superseded are dropped: the container writes them only while that build's
// guard lasts. Other coroutines of the notifier do the same with buildGuard():
//
//   QCoro::Task<> MeNotifier::refresh() {
//     auto build = buildGuard();                               // before the first co_await
//     AppUser me = co_await api().withAbort(abortSignal()).me();
//     setState(AsyncValue<AppUser>::data(me), build);          // dropped once a rebuild began
//   }
template <class V>
class AsyncNotifier : public detail::StatefulNotifier<AsyncValue<V>> {
public:
  using Value = V;
  static constexpr bool isAsync = true;
  virtual QCoro::Task<V> build() = 0;
};

// The notifier of a StateProvider: a settable value.
template <class T>
class StateController final : public Notifier<T> {
public:
  using Builder = std::function<T(Ref&)>;
  explicit StateController(Builder initial) : initial_(std::move(initial)) {}
  static Builder constant(T value) {
    return [value](Ref&) { return value; };
  }

  T build() override { return initial_(this->ref()); }

  using detail::StatefulNotifier<T>::setState;
  template <class F>
  void update(F&& change) {
    setState(change(this->state()));
  }

private:
  Builder initial_;
};

namespace detail {

// Wires a notifier to its node.
struct NotifierAccess {
  template <class S>
  static void attach(StatefulNotifier<S>& notifier, const std::shared_ptr<StateNode<S>>& node) {
    notifier.node_ = node;
    static_cast<NotifierBase&>(notifier).ref_ = Ref(node);
  }
  static void end(NotifierBase& notifier) { notifier.lifetime_.end(); }
};

// The notifier behind Provider<T>: the value is whatever the builder computes.
template <class T>
class ComputedNotifier final : public Notifier<std::conditional_t<std::is_void_v<T>, std::monostate, T>> {
public:
  using Builder = std::function<T(Ref&)>;
  using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  explicit ComputedNotifier(Builder builder) : builder_(std::move(builder)) {}
  static Builder constant(Value value) requires(!std::is_void_v<T>) {
    return [value](Ref&) { return value; };
  }

  Value build() override {
    if constexpr (std::is_void_v<T>) {
      builder_(this->ref());
      return {};
    } else {
      return builder_(this->ref());
    }
  }

private:
  Builder builder_;
};

// GCC gives a coroutine frame external linkage even for a T of an anonymous namespace, then warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"
template <class T>
QCoro::Task<T> readyTask(T value) {
  co_return value;
}
#pragma GCC diagnostic pop

// The notifier behind AsyncProvider<T>. The builder (and the Ref and key it is handed) live in this
// object, which stays alive until the build's coroutine has finished, so a coroutine lambda may use
// its Ref& and key reference across co_await.
template <class T>
class FutureNotifier final : public AsyncNotifier<T> {
public:
  using Builder = std::function<QCoro::Task<T>(Ref&)>;
  explicit FutureNotifier(Builder builder) : builder_(std::move(builder)) {}
  static Builder constant(T value) {
    return [value](Ref&) { return readyTask(value); };
  }

  QCoro::Task<T> build() override { return builder_(this->ref()); }

private:
  Builder builder_;
};

// The notifier behind StreamProvider<T>: listens to the stream its builder returns; every value
// becomes data. A rebuild starts loading again (keeping the value) on the new build's stream.
template <class T>
class StreamNotifier final : public Notifier<AsyncValue<T>> {
public:
  using Builder = std::function<Broadcast<T>(Ref&)>;
  explicit StreamNotifier(Builder builder) : builder_(std::move(builder)) {}
  explicit StreamNotifier(AsyncValue<T> fixed) : fixed_(std::move(fixed)) {}

  AsyncValue<T> build() override {
    if (fixed_) return *fixed_;
    std::optional<T> previous = this->hasState() ? this->state().value() : std::nullopt;
    Broadcast<T> stream = builder_(this->ref());
    auto subscription = std::make_shared<typename Broadcast<T>::Subscription>(
        stream.listen([this](const T& value) { this->setState(AsyncValue<T>::data(value)); }));
    // Cancelled before this notifier can go away: a cancelled listener is not called again.
    this->ref().onDispose([subscription] { subscription->cancel(); });
    return AsyncValue<T>::loading(std::move(previous));
  }

private:
  Builder builder_;
  std::optional<AsyncValue<T>> fixed_;
};

}  // namespace detail
}  // namespace vemba
