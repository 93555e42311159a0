#pragma once

// Internals of the service container: entry handles, families, selections and overrides.
// Callers use the declarations in provider.h through container.h.

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <variant>

#include "core/container/notifier.h"

namespace vemba {

class Container;
class Override;

namespace detail {

std::uint32_t nextEntryId();

template <class S>
using RawListener = std::function<void(const std::optional<S>* prev, const S* next)>;

struct DefBase {
  std::uint32_t id = nextEntryId();
  QString name;
  bool autoDispose = false;
};

template <class N, class K>
struct NotifierNode;

template <class N, class K>
struct Def : DefBase {
  using Factory = std::function<std::shared_ptr<N>(const K&)>;
  using NodeMaker = std::shared_ptr<NotifierNode<N, K>> (*)(Container&, const Def&, const K&, Factory);
  Factory factory;
  // Set where the entry is defined, so that the node's class (its build, its coroutine) is instantiated
  // in that one file rather than in every file that reads the entry.
  NodeMaker makeNode = nullptr;
};

template <class N, class K>
std::shared_ptr<NotifierNode<N, K>> makeNotifierNode(Container& c, const Def<N, K>& def, const K& key,
                                                     typename Def<N, K>::Factory factory);

template <class K>
struct IsOptional : std::false_type {};
template <class K>
struct IsOptional<std::optional<K>> : std::true_type {};

// Family keys hash with qHash when Qt (or the key's own namespace) has one, else std::hash. A small
// record used as a key needs operator== and a qHash (qHashMulti over its fields).
template <class K>
struct KeyHash {
  size_t operator()(const K& key) const {
    if constexpr (IsOptional<K>::value) {
      return key ? KeyHash<typename K::value_type>{}(*key) ^ 0x9e3779b97f4a7c15ull : 0x51afd7ed558ccd1dull;
    } else if constexpr (std::is_same_v<K, std::monostate>) {
      return 0;
    } else if constexpr (requires { qHash(key, size_t{0}); }) {
      return static_cast<size_t>(qHash(key, size_t{0}));
    } else {
      return std::hash<K>{}(key);
    }
  }
};

struct FamilyTableBase {
  virtual ~FamilyTableBase() = default;
  virtual void collect(std::vector<std::shared_ptr<NodeBase>>& out) const = 0;
};

template <class N, class K>
struct FamilyTable final : FamilyTableBase {
  std::unordered_map<K, std::shared_ptr<NotifierNode<N, K>>, KeyHash<K>> nodes;
  void collect(std::vector<std::shared_ptr<NodeBase>>& out) const override {
    for (const auto& [key, node] : nodes) out.push_back(node);
  }
};

template <class N>
concept HasBuilder = requires {
  typename N::Builder;
};

template <class E, class F>
class Selection;
template <class E>
class NotifierHandle;

// A handle to one entry: a declaration without key, or one member of a family.
template <class N, class K>
class Entry {
public:
  using Notifier = N;
  using Key = K;
  using State = typename N::State;

  Entry(std::shared_ptr<const Def<N, K>> def, K key) : def_(std::move(def)), key_(std::move(key)) {}

  const QString& name() const { return def_->name; }
  const K& key() const { return key_; }
  bool isAutoDispose() const { return def_->autoDispose; }

  // An entry whose value is projector(value) and that notifies only when that projection changes.
  template <class F>
  Selection<Entry, F> select(F projector) const {
    return Selection<Entry, F>(*this, std::move(projector));
  }
  // The entry's notifier (reading it does not subscribe to state changes).
  NotifierHandle<Entry> notifier() const
      requires(!HasBuilder<N> || std::is_same_v<N, StateController<typename N::State>>) {
    return NotifierHandle<Entry>(*this);
  }

  // The protocol the container and watchers use.
  std::shared_ptr<NotifierNode<N, K>> nodeIn(Container& container, bool create) const;
  State readIn(Container& container) const;
  Subscription subscribeIn(Container& container, RawListener<State> listener) const;
  WatchKey watchKey(Container& container) const { return {nodeIn(container, true).get(), nullptr}; }
  bool existsIn(Container& container) const { return nodeIn(container, false) != nullptr; }
  void invalidateIn(Container& container) const;

protected:
  std::shared_ptr<const Def<N, K>> def_;
  K key_;
};

// entry.select(projector): see Entry::select.
template <class E, class F>
class Selection {
public:
  using Source = typename E::State;
  using State = std::decay_t<std::invoke_result_t<const F&, const Source&>>;

  Selection(E entry, F projector) : entry_(std::move(entry)), projector_(std::move(projector)) {}

  const QString& name() const { return entry_.name(); }

  State readIn(Container& container) const { return projector_(entry_.readIn(container)); }
  Subscription subscribeIn(Container& container, RawListener<State> listener) const {
    auto last = std::make_shared<std::optional<State>>();
    try {
      *last = projector_(entry_.readIn(container));
    } catch (...) {
      // The source failed: the first good value will count as a change.
    }
    return entry_.subscribeIn(container, [projector = projector_, last, listener = std::move(listener)](
                                             const std::optional<Source>*, const Source* next) {
      if (!next) {
        listener(last.get(), nullptr);
        return;
      }
      State selected = projector(*next);
      if constexpr (std::equality_comparable<State>) {
        if (*last && **last == selected) return;
      }
      std::optional<State> prev = std::exchange(*last, std::optional<State>(selected));
      listener(&prev, &selected);
    });
  }
  WatchKey watchKey(Container& container) const { return {entry_.watchKey(container).node, &typeid(F)}; }
  bool existsIn(Container& container) const { return entry_.existsIn(container); }

private:
  E entry_;
  F projector_;
};

// entry.notifier(): the notifier object, as a std::shared_ptr.
template <class E>
class NotifierHandle {
public:
  using State = std::shared_ptr<typename E::Notifier>;

  explicit NotifierHandle(E entry) : entry_(std::move(entry)) {}

  const QString& name() const { return entry_.name(); }

  State readIn(Container& container) const;
  Subscription subscribeIn(Container& container, RawListener<State> listener) const;
  WatchKey watchKey(Container& container) const { return {entry_.watchKey(container).node, &typeid(NotifierHandle)}; }
  bool existsIn(Container& container) const { return entry_.existsIn(container); }

private:
  E entry_;
};

template <class N, class K, class F>
typename Def<N, K>::Factory factoryFrom(F f) {
  if constexpr (std::is_same_v<K, std::monostate>) {
    if constexpr (HasBuilder<N> && std::is_invocable_v<F&, Ref&>) {
      return [f](const K&) { return std::make_shared<N>(typename N::Builder(f)); };
    } else {
      static_assert(std::is_invocable_v<F&>, "expected a builder taking Ref& or a notifier factory");
      return [f](const K&) -> std::shared_ptr<N> { return f(); };
    }
  } else {
    if constexpr (HasBuilder<N> && std::is_invocable_v<F&, Ref&, const K&>) {
      return [f](const K& key) {
        return std::make_shared<N>(typename N::Builder([f, key](Ref& ref) { return f(ref, key); }));
      };
    } else if constexpr (std::is_invocable_v<F&, const K&>) {
      return [f](const K& key) -> std::shared_ptr<N> { return f(key); };
    } else {
      static_assert(std::is_invocable_v<F&>, "expected a builder taking (Ref&, key) or a notifier factory");
      return [f](const K&) -> std::shared_ptr<N> { return f(); };
    }
  }
}

template <class N, class K>
typename Def<N, K>::Factory defaultNotifierFactory() {
  return [](const K& key) -> std::shared_ptr<N> {
    if constexpr (!std::is_same_v<K, std::monostate> && std::is_constructible_v<N, const K&>) {
      return std::make_shared<N>(key);
    } else {
      static_assert(std::is_default_constructible_v<N>,
                    "the notifier needs a default constructor, a constructor taking the family key, or a factory");
      return std::make_shared<N>();
    }
  };
}

template <class N, class K>
typename Def<N, K>::Factory mustOverrideFactory(const QString& name) {
  return [name](const K&) -> std::shared_ptr<N> { throw StateError(name + QStringLiteral(" must be overridden")); };
}

template <class N, class K>
std::shared_ptr<const Def<N, K>> makeDef(QString name, typename Def<N, K>::Factory factory, bool autoDispose = false) {
  auto def = std::make_shared<Def<N, K>>();
  def->name = std::move(name);
  def->factory = std::move(factory);
  def->autoDispose = autoDispose;
  def->makeNode = &makeNotifierNode<N, K>;
  return def;
}

template <class N, class K>
std::shared_ptr<const Def<N, K>> autoDisposeDef(const Def<N, K>& def) {
  auto copy = std::make_shared<Def<N, K>>(def);
  copy->id = nextEntryId();
  copy->autoDispose = true;
  return copy;
}

}  // namespace detail

// Replaces an entry's (or a whole family's) builder in one container; made by the declarations'
// overrideWith / overrideWithValue and passed to the Container's constructor.
class Override {
public:
  Override(std::uint32_t entryId, std::shared_ptr<const void> factory)
      : entryId_(entryId), factory_(std::move(factory)) {}

  std::uint32_t entryId() const { return entryId_; }
  const std::shared_ptr<const void>& factory() const { return factory_; }

private:
  std::uint32_t entryId_;
  std::shared_ptr<const void> factory_;
};

namespace detail {

template <class N, class K>
Override makeOverride(const Def<N, K>& def, typename Def<N, K>::Factory factory) {
  return Override(def.id, std::make_shared<const typename Def<N, K>::Factory>(std::move(factory)));
}

// The members of a family: family(key) is the entry for that key.
template <class N, class K>
class Family {
public:
  using Factory = typename Def<N, K>::Factory;

  Family(QString name, Factory factory) : def_(makeDef<N, K>(std::move(name), std::move(factory))) {}

  Entry<N, K> operator()(K key) const { return Entry<N, K>(def_, std::move(key)); }

  const QString& name() const { return def_->name; }
  bool isAutoDispose() const { return def_->autoDispose; }

  // Members are disposed at the end of the turn in which nothing watches or listens to them.
  Family autoDispose() const { return Family(autoDisposeDef(*def_)); }

  // For built-in kinds a builder (Ref&, const Key&); for notifiers a factory (const Key&) or ().
  template <class F>
  Override overrideWith(F replacement) const {
    return makeOverride(*def_, factoryFrom<N, K>(std::move(replacement)));
  }

  // Invalidates every member that exists.
  void invalidateIn(Container& container) const;

private:
  explicit Family(std::shared_ptr<const Def<N, K>> def) : def_(std::move(def)) {}
  std::shared_ptr<const Def<N, K>> def_;
};

// Common part of every declaration without key.
template <class Derived, class N>
class Declaration : public Entry<N, std::monostate> {
public:
  using Base = Entry<N, std::monostate>;
  using Factory = typename Def<N, std::monostate>::Factory;

  Declaration(QString name, Factory factory)
      : Base(makeDef<N, std::monostate>(std::move(name), std::move(factory)), std::monostate{}) {}

  // The entry is disposed at the end of the turn in which nothing watches or listens to it.
  Derived autoDispose() const { return Derived(autoDisposeDef(*this->def_)); }

  // For built-in kinds a builder taking Ref&; for notifiers a factory returning the notifier.
  template <class F>
  Override overrideWith(F replacement) const {
    return makeOverride(*this->def_, factoryFrom<N, std::monostate>(std::move(replacement)));
  }

  explicit Declaration(std::shared_ptr<const Def<N, std::monostate>> def) : Base(std::move(def), std::monostate{}) {}
};

}  // namespace detail
}  // namespace vemba
