#pragma once

// The kinds of container entry. See container.h for how they are declared and used.

#include <QCoro/QCoroTask>

#include "core/container/entry.h"

namespace vemba {

// A value computed from other entries. Provider<void> is an entry without a value whose build does
// work (its State is std::monostate).
template <class T>
class Provider : public detail::Declaration<Provider<T>, detail::ComputedNotifier<T>> {
  using N = detail::ComputedNotifier<T>;
  using Base = detail::Declaration<Provider<T>, N>;

public:
  using Base::Base;
  template <class F>
  Provider(QString name, F builder)
      : Base(std::move(name), detail::factoryFrom<N, std::monostate>(std::move(builder))) {}

  // Reading it throws StateError "<name> must be overridden" unless a container overrides it.
  static Provider mustOverride(QString name) {
    return Provider(detail::makeDef<N, std::monostate>(name, detail::mustOverrideFactory<N, std::monostate>(name)));
  }
  // One entry per key: builder(Ref&, const K&).
  template <class K, class F>
  static detail::Family<N, K> family(QString name, F builder) {
    return detail::Family<N, K>(std::move(name), detail::factoryFrom<N, K>(std::move(builder)));
  }

  Override overrideWithValue(typename N::Value value) const requires(!std::is_void_v<T>) {
    return this->overrideWith(N::constant(std::move(value)));
  }
};

// A settable value; its notifier is a StateController<T>:
// container.read(entry.notifier())->setState(value). A rebuild (a watched entry changed) starts it
// over from the builder.
template <class T>
class StateProvider : public detail::Declaration<StateProvider<T>, StateController<T>> {
  using N = StateController<T>;
  using Base = detail::Declaration<StateProvider<T>, N>;

public:
  using Base::Base;
  template <class F>
  StateProvider(QString name, F initial)
      : Base(std::move(name), detail::factoryFrom<N, std::monostate>(std::move(initial))) {}

  template <class K, class F>
  static detail::Family<N, K> family(QString name, F initial) {
    return detail::Family<N, K>(std::move(name), detail::factoryFrom<N, K>(std::move(initial)));
  }

  Override overrideWithValue(T value) const { return this->overrideWith(N::constant(std::move(value))); }
};

// An entry owned by a notifier N (a Notifier<S> or an AsyncNotifier<V>); its value is N's state.
// N is made with its default constructor (a family's with the key, when it has such a constructor),
// or by the factory given.
template <class N>
class NotifierProvider : public detail::Declaration<NotifierProvider<N>, N> {
  using Base = detail::Declaration<NotifierProvider<N>, N>;

public:
  using Base::Base;
  explicit NotifierProvider(QString name)
      : Base(std::move(name), detail::defaultNotifierFactory<N, std::monostate>()) {}
  template <class F>
  NotifierProvider(QString name, F factory)
      : Base(std::move(name), detail::factoryFrom<N, std::monostate>(std::move(factory))) {}

  static NotifierProvider mustOverride(QString name) {
    return NotifierProvider(
        detail::makeDef<N, std::monostate>(name, detail::mustOverrideFactory<N, std::monostate>(name)));
  }

  template <class K>
  static detail::Family<N, K> family(QString name) {
    return detail::Family<N, K>(std::move(name), detail::defaultNotifierFactory<N, K>());
  }
  // factory(const K&) -> std::shared_ptr<N>
  template <class K, class F>
  static detail::Family<N, K> family(QString name, F factory) {
    return detail::Family<N, K>(std::move(name), detail::factoryFrom<N, K>(std::move(factory)));
  }
};

template <class N>
using AsyncNotifierProvider = NotifierProvider<N>;

// The type of Kind<T>::family<K>(...), for declaring a family in a header and defining it in a .cpp:
//   extern const FamilyOf<NotifierProvider<ThreadNotifier>, QString> threadProvider;
template <class Kind, class K>
using FamilyOf = detail::Family<typename Kind::Notifier, K>;

// An asynchronous value: builder(Ref&) -> QCoro::Task<T>; the entry's value is AsyncValue<T>.
// A coroutine lambda may keep using its Ref& and family key across co_await (both live as long as
// the build runs), but must not capture anything that dies earlier.
template <class T>
class AsyncProvider : public detail::Declaration<AsyncProvider<T>, detail::FutureNotifier<T>> {
  using N = detail::FutureNotifier<T>;
  using Base = detail::Declaration<AsyncProvider<T>, N>;

public:
  using Base::Base;
  template <class F>
  AsyncProvider(QString name, F builder)
      : Base(std::move(name), detail::factoryFrom<N, std::monostate>(std::move(builder))) {}

  static AsyncProvider mustOverride(QString name) {
    return AsyncProvider(
        detail::makeDef<N, std::monostate>(name, detail::mustOverrideFactory<N, std::monostate>(name)));
  }

  template <class K, class F>
  static detail::Family<N, K> family(QString name, F builder) {
    return detail::Family<N, K>(std::move(name), detail::factoryFrom<N, K>(std::move(builder)));
  }

  // The entry holds this value as data from the start.
  Override overrideWithValue(T value) const { return this->overrideWith(N::constant(std::move(value))); }
};

// An entry fed by a broadcast stream: builder(Ref&) -> Broadcast<T>; the value is AsyncValue<T>,
// loading until the first value arrives, then data with the latest value. The stream is listened to
// right after the build returns and let go when the entry is rebuilt or disposed; since a Broadcast
// keeps nothing for later listeners, a first value meant for "at once" is added in a microtask.
template <class T>
class StreamProvider : public detail::Declaration<StreamProvider<T>, detail::StreamNotifier<T>> {
  using N = detail::StreamNotifier<T>;
  using Base = detail::Declaration<StreamProvider<T>, N>;

public:
  using Base::Base;
  template <class F>
  StreamProvider(QString name, F builder)
      : Base(std::move(name), detail::factoryFrom<N, std::monostate>(std::move(builder))) {}

  template <class K, class F>
  static detail::Family<N, K> family(QString name, F builder) {
    return detail::Family<N, K>(std::move(name), detail::factoryFrom<N, K>(std::move(builder)));
  }

  // The entry holds this state and listens to nothing.
  Override overrideWithValue(AsyncValue<T> value) const {
    return this->overrideWith([value] { return std::make_shared<N>(value); });
  }
};

}  // namespace vemba
