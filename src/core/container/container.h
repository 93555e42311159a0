#pragma once

// The service container: every service and every piece of feature state is a lazily created,
// shared, observable entry, declared once (extern const in the owning feature's header, defined with its
// builder in that header's .cpp, so the builder is compiled once) and named as the design names it.
//
// Declaring entries (header, then .cpp):
//
//   extern const Provider<QString> apiBaseUrlProvider;
//   extern const Provider<std::shared_ptr<ApiClient>> apiClientProvider;
//   extern const FamilyOf<NotifierProvider<ThreadNotifier>, QString> threadProvider;
//
//   const Provider<QString> apiBaseUrlProvider = Provider<QString>::mustOverride("apiBaseUrlProvider");
//   const Provider<std::shared_ptr<ApiClient>> apiClientProvider =
//       Provider<std::shared_ptr<ApiClient>>("apiClientProvider", [](Ref& ref) {
//         return std::make_shared<ApiClient>(ref.watch(apiBaseUrlProvider), ref.watch(authTokenProvider));
//       });
//   const StateProvider<EventsStatus> eventsStatusProvider =
//       StateProvider<EventsStatus>("eventsStatusProvider", [](Ref&) { return EventsStatus::stopped; });
//   const FamilyOf<NotifierProvider<ThreadNotifier>, QString> threadProvider =
//       NotifierProvider<ThreadNotifier>::family<QString>("threadProvider").autoDispose();
//   const NotifierProvider<MeNotifier> meProvider =                // an AsyncNotifier
//       NotifierProvider<MeNotifier>("meProvider").autoDispose();
//   const AsyncProvider<QString> appVersionProvider =
//       AsyncProvider<QString>("appVersionProvider", [](Ref& ref) -> QCoro::Task<QString> {
//         co_return co_await ref.read(packageInfoProvider)->version();
//       });
//   const FamilyOf<NotifierProvider<CallModeNotifier>, std::optional<QString>> callModeProvider =
//       NotifierProvider<CallModeNotifier>::family<std::optional<QString>>("callModeProvider");  // "no id" is a key
//   const FamilyOf<StreamProvider<bool>, QString> remoteFlagProvider =  // AsyncValue<bool>, fed by a Broadcast<bool>
//       StreamProvider<bool>::family<QString>("remoteFlagProvider", [](Ref& ref, const QString& key) {...});
//   const Provider<void> accountJanitorProvider = Provider<void>("accountJanitorProvider", [](Ref& ref) {...});
//
// An entry's initializer runs before main(): it may not read another file's entry (only its builder
// may, when it runs).
//
// A notifier holds an immutable state record and replaces it:
//
//   class ThreadNotifier : public Notifier<ThreadState> {
//   public:
//     explicit ThreadNotifier(QString conversationId);          // a family member gets its key here
//     ThreadState build() override {
//       ref().watch(currentUidProvider);                       // a change of user builds it again
//       ref().onDispose([this] { disposed_ = true; });
//       return ThreadState{...};
//     }
//     void markRead() { auto next = state(); next.unread = 0; setState(next); }
//   };
//   class MeNotifier : public AsyncNotifier<AppUser> {
//     QCoro::Task<AppUser> build() override;                    // AsyncValue<AppUser>: loading/data/error
//     QCoro::Task<> refresh() {
//       auto alive = buildGuard();                              // before the first co_await
//       AppUser me = co_await api().withAbort(abortSignal()).me();  // stops at rebuild/dispose
//       if (!alive) co_return;                                  // rebuilt (another user) or disposed
//       setState(AsyncValue<AppUser>::data(me));
//     }
//   };
//
// Using entries:
//
//   Container c({authTokenProvider.overrideWithValue(tokens),
//                apiBaseUrlProvider.overrideWith([](Ref&) { return u"http://127.0.0.1:8080"_s; })});
//   c.read(apiClientProvider);                                  // builds it (and what it watches) once
//   c.read(eventsStatusProvider.notifier())->setState(EventsStatus::connected);
//   c.read(threadProvider(id).notifier())->markRead();
//   auto sub = c.listen(eventsStatusProvider, [](const std::optional<EventsStatus>& prev, const EventsStatus& next)
//   {...}); c.exists(threadProvider(id));                               // never creates it c.invalidate(meProvider);
//   c.refresh(meProvider);  c.invalidate(waAvatarProvider);  // a whole family
//   ref.watch(threadProvider(id).select([](const ThreadState& s) { return s.revision; }));
//   auto link = ref.keepAlive();                                // while a send is under way
//   auto alive = ref.buildGuard();                              // ends at rebuild or dispose
//   co_await api.withAbort(ref.abortSignal()).getJson(path);    // aborted at rebuild or dispose
//   AppUser me = co_await ref.future(meProvider);               // the settled result of its build
//
// Widgets watch entries through a Watcher (watcher.h): one coalesced rebuild() per turn.
//
// Rules:
// - A listener hears of a change only when the new value differs by operator== (values without
//   operator== always count as changed; objects are held as std::shared_ptr, compared by identity).
// - Listeners are called synchronously when the value changes. When a watched entry changes, the
//   watching entries are disposed and built again once, at the end of the turn (Scheduler::microtask),
//   or at once when read before that. Widgets rebuild after that, once per turn (Watcher).
// - An auto-dispose entry is disposed at the end of the turn in which its last watcher, listener or
//   keep-alive link went away; other entries live as long as the container.
// - Reading an entry whose build threw rethrows the error (for instance StateError
//   "authTokenProvider must be overridden"); an asynchronous entry's failed build is its error state.
// - A family key needs operator== and a hash (qHash or std::hash); std::optional<K> keys work, with
//   "none" as a key of its own.
// - Everything runs on the UI thread.

#include <QObject>
#include <QPointer>
#include <QString>

#include <coroutine>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/lifetime.h"
#include "core/async/scheduler.h"
#include "core/container/async_value.h"
#include "core/container/entry.h"
#include "core/container/notifier.h"
#include "core/container/provider.h"
#include "core/container/ref.h"
#include "core/container/state_error.h"
#include "core/container/subscription.h"

namespace vemba {

namespace detail {

struct ContainerAccess;

struct EntrySlot {
  std::shared_ptr<NodeBase> node;
  std::unique_ptr<FamilyTableBase> table;
  std::shared_ptr<const void> override;
};

// Something rebuilt once per turn after the entries settled (a Watcher's widget).
struct RebuildTarget {
  virtual ~RebuildTarget() = default;
  virtual void runRebuild() = 0;
  bool scheduled = false;
};

}  // namespace detail

class Container {
public:
  Container() : Container(std::vector<Override>{}) {}
  explicit Container(std::vector<Override> overrides);
  Container(std::initializer_list<Override> overrides) : Container(std::vector<Override>(overrides)) {}
  // Disposes every entry, newest first.
  ~Container();
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  // The entry's value, creating it when needed.
  template <class E>
  typename E::State read(const E& entry) {
    return entry.readIn(*this);
  }
  // listener(const std::optional<State>& previous, const State& next), or listener(const State& next),
  // on every change until the subscription is closed. An open subscription keeps the entry alive.
  template <class E, class F>
  [[nodiscard]] Subscription listen(const E& entry, F listener, ListenOptions options = {});
  // True when the entry has been created (and not disposed since); never creates it.
  template <class E>
  bool exists(const E& entry) const {
    return entry.existsIn(const_cast<Container&>(*this));
  }
  // Disposes the entry's current build; it is built again at the end of the turn when something
  // watches it, else on its next read. Takes an entry, a family member or a whole family.
  template <class E>
  void invalidate(const E& entry) {
    entry.invalidateIn(*this);
  }
  // invalidate, then read at once.
  template <class E>
  typename E::State refresh(const E& entry) {
    entry.invalidateIn(*this);
    return entry.readIn(*this);
  }
  // The settled result of an asynchronous entry's current build: its value, or its error thrown.
  template <class E>
  auto future(const E& entry) -> QCoro::Task<typename E::State::value_type>;

  // Runs the end-of-turn work now: pending rebuilds, widget rebuilds and auto-disposals.
  void flush();

  // Finding the app's container from a widget: the root view attaches it to the window; widgets
  // look it up through their parents, else the process fallback (set at start-up and in tests).
  void attachTo(QObject* root);
  static Container* find(const QObject* object);
  // As find, but throws StateError when there is none.
  static Container& of(const QObject* object);
  static void setFallback(Container* container);
  static Container* fallback();

private:
  friend struct detail::ContainerAccess;

  void ensureBuilt(detail::NodeBase& node);
  void build(detail::NodeBase& node);
  void releaseBuild(detail::NodeBase& node);
  void dispose(detail::NodeBase& node);
  void markDirty(detail::NodeBase& node);
  void addCandidate(detail::NodeBase& node);
  void scheduleRebuild(const std::shared_ptr<detail::RebuildTarget>& target);
  void scheduleFlush();
  detail::EntrySlot& slot(std::uint32_t id) {
    if (id >= slots_.size()) slots_.resize(id + 1);
    return slots_[id];
  }

  std::vector<detail::EntrySlot> slots_;
  std::deque<std::shared_ptr<detail::NodeBase>> dirty_;
  std::vector<std::weak_ptr<detail::NodeBase>> candidates_;
  std::vector<std::weak_ptr<detail::RebuildTarget>> rebuilds_;
  std::shared_ptr<Container*> token_;
  std::vector<QPointer<QObject>> roots_;
  std::uint64_t nextSequence_ = 0;
  bool flushScheduled_ = false;
  bool flushing_ = false;
  bool destroying_ = false;
};

namespace detail {

struct ContainerAccess {
  static EntrySlot& slot(Container& c, std::uint32_t id) { return c.slot(id); }
  static void ensureBuilt(Container& c, NodeBase& node) { c.ensureBuilt(node); }
  static void markDirty(NodeBase& node) {
    if (!node.disposed) node.container->markDirty(node);
  }
  static void addCandidate(NodeBase& node) {
    if (!node.disposed) node.container->addCandidate(node);
  }
  static void scheduleRebuild(Container& c, const std::shared_ptr<RebuildTarget>& target) { c.scheduleRebuild(target); }
  static std::weak_ptr<Container*> token(Container& c) { return c.token_; }
  static std::uint64_t nextSequence(Container& c) { return c.nextSequence_++; }
  static bool destroying(const Container& c) { return c.destroying_; }
};

// GCC gives a coroutine frame external linkage even when the template is instantiated with types
// of an anonymous namespace (a notifier in a .cpp), and then warns about its fields.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"
template <class Node, class V, class Keep>
QCoro::Task<> driveBuild(std::weak_ptr<Node> node, std::uint64_t generation, Lifetime::Guard build,
                         std::shared_ptr<Keep> keep, QCoro::Task<V> task) {
  std::optional<V> result;
  std::exception_ptr error;
  try {
    result.emplace(co_await task);
  } catch (...) {
    error = std::current_exception();
  }
  keep.reset();           // the notifier stayed alive while its build ran
  if (!build) co_return;  // a rebuild or disposal superseded this build: its result is dropped
  if (auto n = node.lock()) n->finish(generation, std::move(result), error);
}
#pragma GCC diagnostic pop

template <class N, class K>
struct NotifierNode final : StateNode<typename N::State> {
  using State = typename N::State;
  using Factory = typename Def<N, K>::Factory;

  NotifierNode(Container* container, QString name, bool autoDispose, std::uint64_t sequence, K key, Factory factory)
      : StateNode<State>(container, std::move(name), autoDispose, sequence),
        key(std::move(key)),
        factory(std::move(factory)) {}

  K key;
  Factory factory;
  std::shared_ptr<N> notifier;
  std::uint64_t generation = 0;
  bool pending = false;  // an asynchronous build is under way
  std::vector<std::function<void()>> waiters;

  void performBuild() override {
    if (!notifier) {
      std::shared_ptr<N> made = factory(key);
      if (!made) throw StateError(this->name + QStringLiteral(" has no notifier"));
      auto self = std::static_pointer_cast<StateNode<State>>(this->shared_from_this());
      NotifierAccess::attach(*made, self);
      notifier = std::move(made);
    }
    if constexpr (!N::isAsync) {
      State next = notifier->build();
      this->phase = NodeBase::Phase::built;
      this->setValue(std::move(next));
    } else {
      using V = typename N::Value;
      const std::uint64_t current = ++generation;
      Lifetime::Guard build = this->buildLifetime->guard();
      std::optional<V> previous = this->value ? this->value->value() : std::nullopt;
      QCoro::Task<V> task;
      std::exception_ptr thrown;
      try {
        task = notifier->build();
      } catch (...) {
        thrown = std::current_exception();
      }
      this->phase = NodeBase::Phase::built;
      if (thrown) {
        pending = false;
        this->setValue(AsyncValue<V>::error(thrown, std::move(previous)));
        settle();
        return;
      }
      pending = true;
      // A listener of the loading state may already start over or dispose the entry: the build
      // is still driven to its end (keeping the notifier alive), and its result then dropped.
      if (!task.isReady()) this->setValue(AsyncValue<V>::loading(std::move(previous)));
      auto self = std::static_pointer_cast<NotifierNode>(this->shared_from_this());
      driveBuild<NotifierNode, V, N>(self, current, std::move(build), notifier, std::move(task));
    }
  }

  template <class V>
  void finish(std::uint64_t finished, std::optional<V> result, std::exception_ptr error) {
    if (this->disposed || finished != generation) return;  // superseded: dropped
    pending = false;
    if (result) {
      this->setValue(AsyncValue<V>::data(std::move(*result)));
    } else {
      std::optional<V> previous = this->value ? this->value->value() : std::nullopt;
      this->setValue(AsyncValue<V>::error(error, std::move(previous)));
    }
    settle();
  }

  void releaseNotifier() override {
    pending = false;
    auto gone = std::move(notifier);
    if (gone) NotifierAccess::end(*gone);
  }
  void settle() override {
    auto ready = std::move(waiters);
    waiters.clear();
    for (auto& resume : ready) resume();
  }
};

template <class N, class K>
std::shared_ptr<NotifierNode<N, K>> makeNotifierNode(Container& c, const Def<N, K>& def, const K& key,
                                                     typename Def<N, K>::Factory factory) {
  return std::make_shared<NotifierNode<N, K>>(&c, def.name, def.autoDispose, ContainerAccess::nextSequence(c), key,
                                              std::move(factory));
}

template <class N, class K>
std::shared_ptr<NotifierNode<N, K>> findOrCreate(Container& c, const std::shared_ptr<const Def<N, K>>& def,
                                                 const K& key, bool create) {
  using Node = NotifierNode<N, K>;
  auto makeNode = [&]() {
    if (ContainerAccess::destroying(c))
      throw StateError(def->name + QStringLiteral(" read while the container is destroyed"));
    const auto& overridden = ContainerAccess::slot(c, def->id).override;
    typename Def<N, K>::Factory factory =
        overridden ? *static_cast<const typename Def<N, K>::Factory*>(overridden.get()) : def->factory;
    return def->makeNode(c, *def, key, std::move(factory));
  };
  if constexpr (std::is_same_v<K, std::monostate>) {
    EntrySlot& slot = ContainerAccess::slot(c, def->id);
    if (slot.node) return std::static_pointer_cast<Node>(slot.node);
    if (!create) return nullptr;
    auto node = makeNode();
    ContainerAccess::slot(c, def->id).node = node;
    node->unregister = [&c, id = def->id, raw = node.get()] {
      auto& s = ContainerAccess::slot(c, id);
      if (s.node.get() == raw) s.node.reset();
    };
    if (node->autoDispose) ContainerAccess::addCandidate(*node);
    return node;
  } else {
    EntrySlot& slot = ContainerAccess::slot(c, def->id);
    if (!slot.table) {
      if (!create) return nullptr;
      slot.table = std::make_unique<FamilyTable<N, K>>();
    }
    auto* table = static_cast<FamilyTable<N, K>*>(slot.table.get());
    if (auto it = table->nodes.find(key); it != table->nodes.end()) return it->second;
    if (!create) return nullptr;
    auto node = makeNode();
    table->nodes.emplace(key, node);
    node->unregister = [table, key, raw = node.get()] {
      auto it = table->nodes.find(key);
      if (it != table->nodes.end() && it->second.get() == raw) table->nodes.erase(it);
    };
    if (node->autoDispose) ContainerAccess::addCandidate(*node);
    return node;
  }
}

template <class S, class F>
RawListener<S> wrapListener(F listener) {
  return [listener = std::move(listener)](const std::optional<S>* prev, const S* next) mutable {
    if (!next) return;
    if constexpr (std::is_invocable_v<F&, const std::optional<S>&, const S&>) {
      listener(*prev, *next);
    } else {
      static_assert(
          std::is_invocable_v<F&, const S&>,
          "a listener takes (const std::optional<State>& previous, const State& next) or (const State& next)");
      listener(*next);
    }
  };
}

// Records `dependent`'s watch of `entry` (once per build) and returns the value.
template <class E>
typename E::State watchFrom(Container& c, NodeBase& dependent, const E& entry) {
  const WatchKey key = entry.watchKey(c);
  bool known = false;
  for (const auto& [k, sub] : dependent.ownSubscriptions) {
    if (k == key) {
      known = true;
      break;
    }
  }
  if (!known) {
    std::weak_ptr<NodeBase> weak = dependent.shared_from_this();
    Subscription edge = entry.subscribeIn(c, [weak](const auto*, const auto*) {
      if (auto d = weak.lock()) ContainerAccess::markDirty(*d);
    });
    dependent.ownSubscriptions.emplace_back(key, std::move(edge));
  }
  return entry.readIn(c);
}

// Entry ----------------------------------------------------------------------------------------

template <class N, class K>
std::shared_ptr<NotifierNode<N, K>> Entry<N, K>::nodeIn(Container& container, bool create) const {
  return findOrCreate<N, K>(container, def_, key_, create);
}

template <class N, class K>
typename Entry<N, K>::State Entry<N, K>::readIn(Container& container) const {
  auto node = nodeIn(container, true);
  ContainerAccess::ensureBuilt(container, *node);
  return node->current();
}

template <class N, class K>
Subscription Entry<N, K>::subscribeIn(Container& container, RawListener<State> listener) const {
  auto node = nodeIn(container, true);
  ContainerAccess::ensureBuilt(container, *node);
  return Subscription(node->addSubscriber([listener = std::move(listener)](const void* prev, const void* next) {
    listener(static_cast<const std::optional<State>*>(prev), static_cast<const State*>(next));
  }));
}

template <class N, class K>
void Entry<N, K>::invalidateIn(Container& container) const {
  if (auto node = nodeIn(container, false)) ContainerAccess::markDirty(*node);
}

template <class E>
typename NotifierHandle<E>::State NotifierHandle<E>::readIn(Container& container) const {
  auto node = entry_.nodeIn(container, true);
  ContainerAccess::ensureBuilt(container, *node);
  if (!node->notifier) std::rethrow_exception(node->error);
  return node->notifier;
}

template <class E>
Subscription NotifierHandle<E>::subscribeIn(Container& container, RawListener<State>) const {
  // The notifier stays the same object while the entry lives: nothing to hear of, only to hold.
  auto node = entry_.nodeIn(container, true);
  ContainerAccess::ensureBuilt(container, *node);
  return Subscription(node->addSubscriber([](const void*, const void*) {}));
}

template <class N, class K>
void Family<N, K>::invalidateIn(Container& container) const {
  auto& slot = ContainerAccess::slot(container, def_->id);
  if (!slot.table) return;
  std::vector<std::shared_ptr<NodeBase>> members;
  slot.table->collect(members);
  for (auto& member : members) ContainerAccess::markDirty(*member);
}

// Awaiting an asynchronous entry's settled build; resumed in a microtask, never inside the build.
struct SettleAwaiter {
  std::vector<std::function<void()>>* waiters;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    waiters->push_back([handle] { Scheduler::microtask([handle] { handle.resume(); }); });
  }
  void await_resume() const noexcept {}
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsubobject-linkage"  // as for driveBuild
template <class E, class V>
QCoro::Task<V> awaitSettled(std::weak_ptr<Container*> token, E entry) {
  for (;;) {
    auto alive = token.lock();
    if (!alive) throw StateError(entry.name() + QStringLiteral(" was disposed"));
    Container& c = **alive;
    auto node = entry.nodeIn(c, true);
    ContainerAccess::ensureBuilt(c, *node);
    if (!node->pending) {
      const auto& state = node->current();
      if (state.hasError()) std::rethrow_exception(state.error());
      co_return state.requireValue();
    }
    alive.reset();
    SettleAwaiter settled{&node->waiters};  // the node stays alive in this frame while waiting
    co_await settled;
    if (node->disposed) throw StateError(entry.name() + QStringLiteral(" was disposed"));
  }
}
#pragma GCC diagnostic pop

}  // namespace detail

// Container templates ----------------------------------------------------------------------------

template <class E, class F>
Subscription Container::listen(const E& entry, F listener, ListenOptions options) {
  using S = typename E::State;
  auto raw = detail::wrapListener<S>(std::move(listener));
  Subscription subscription = entry.subscribeIn(*this, raw);
  if (options.fireImmediately) {
    std::optional<S> none;
    std::optional<S> now;
    try {
      now = entry.readIn(*this);
    } catch (...) {
      // A failed build has no value to report.
    }
    if (now) raw(&none, &*now);
  }
  return subscription;
}

template <class E>
auto Container::future(const E& entry) -> QCoro::Task<typename E::State::value_type> {
  return detail::awaitSettled<E, typename E::State::value_type>(token_, entry);
}

// Ref templates ----------------------------------------------------------------------------------

template <class E>
typename E::State Ref::watch(const E& entry) {
  auto self = lock();
  return detail::watchFrom(*self->container, *self, entry);
}

template <class E>
typename E::State Ref::read(const E& entry) {
  return entry.readIn(*lock()->container);
}

template <class E, class F>
void Ref::listen(const E& entry, F&& listener, ListenOptions options) {
  auto self = lock();
  Subscription subscription = self->container->listen(entry, std::forward<F>(listener), options);
  self->ownSubscriptions.emplace_back(detail::WatchKey{}, std::move(subscription));
}

template <class E>
bool Ref::exists(const E& entry) {
  return lock()->container->exists(entry);
}

template <class E>
void Ref::invalidate(const E& entry) {
  lock()->container->invalidate(entry);
}

template <class E>
typename E::State Ref::refresh(const E& entry) {
  return lock()->container->refresh(entry);
}

template <class E>
auto Ref::future(const E& entry) -> QCoro::Task<typename E::State::value_type> {
  return lock()->container->future(entry);
}

}  // namespace vemba
