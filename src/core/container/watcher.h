#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

#include "core/container/container.h"

namespace vemba {

namespace detail {
struct WatcherState;
}

// A widget's link to the container. The widget keeps it as a member and reads entries through it:
//
//   class ThreadScreen : public QWidget {
//   public:
//     ThreadScreen(QString id, QWidget* parent) : QWidget(parent), id_(std::move(id)) { watcher_.rebuildNow(); }
//   private:
//     void rebuild() {                                   // re-syncs the widgets from the state
//       const ThreadState state = watcher_.watch(threadLayoutProvider(id_));
//       ...
//     }
//     QString id_;
//     Watcher watcher_{this, [this] { rebuild(); }};
//   };
//
// A change of any watched entry schedules one rebuild() for the end of the turn, however many
// entries changed. An entry the latest rebuild no longer watched is released; listen() lasts as long
// as the widget. Everything ends with the Watcher (and so with its widget).
class Watcher {
public:
  // Receives the debug line of a rebuild that threw ("[container] rebuild of ThreadScreen failed after
  // watching thread: ..."). The line is always logged; tests install a handler that fails the test.
  using FailureHandler = std::function<void(const QString& line)>;
  // Returns the handler it replaces.
  static FailureHandler setFailureHandler(FailureHandler handler);

  // The container is `container`, else the one found from `owner` (Container::of) on first use.
  Watcher(QObject* owner, std::function<void()> rebuild, Container* container = nullptr);
  ~Watcher();
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // The entry's value; its changes schedule a rebuild.
  template <class E>
  typename E::State watch(const E& entry);
  template <class E>
  typename E::State read(const E& entry) {
    return container().read(entry);
  }
  // listener(previous, next) or listener(next) on each change, for as long as the widget lives.
  template <class E, class F>
  void listen(const E& entry, F listener, ListenOptions options = {});

  // Runs rebuild() now, tracking what it watches (call it once the widget is set up).
  void rebuildNow();
  // Asks for a rebuild at the end of the turn.
  void scheduleRebuild();
  Container& container();

private:
  std::shared_ptr<detail::WatcherState> state_;
};

namespace detail {

struct WatcherState final : RebuildTarget, std::enable_shared_from_this<WatcherState> {
  struct Watched {
    WatchKey key;
    Subscription subscription;
    std::uint64_t generation = 0;
  };

  QPointer<QObject> owner;
  std::function<void()> rebuild;
  Container* container = nullptr;
  std::weak_ptr<Container*> containerToken;
  std::vector<Watched> watched;
  std::vector<Subscription> listens;
  std::uint64_t generation = 0;
  QString lastWatched;  // the entry the running rebuild watched last, for the failure line

  Container& resolve();
  void schedule();
  void runRebuild() override;
  void release();
};

}  // namespace detail

template <class E>
typename E::State Watcher::watch(const E& entry) {
  auto& state = *state_;
  Container& c = state.resolve();
  state.lastWatched = entry.name();
  const detail::WatchKey key = entry.watchKey(c);
  detail::WatcherState::Watched* found = nullptr;
  for (auto& w : state.watched) {
    if (w.key == key) {
      found = &w;
      break;
    }
  }
  std::weak_ptr<detail::WatcherState> weak = state_;
  auto onChange = [weak](const auto*, const auto*) {
    if (auto s = weak.lock()) s->schedule();
  };
  if (!found) {
    state.watched.push_back({key, entry.subscribeIn(c, onChange), state.generation});
  } else {
    // A projection may capture values of this rebuild: subscribe it afresh, then drop the old one.
    if (key.selector) {
      Subscription fresh = entry.subscribeIn(c, onChange);
      found = nullptr;
      for (auto& w : state.watched) {
        if (w.key == key) found = &w;
      }
      found->subscription = std::move(fresh);
    }
    found->generation = state.generation;
  }
  return entry.readIn(c);
}

template <class E, class F>
void Watcher::listen(const E& entry, F listener, ListenOptions options) {
  state_->listens.push_back(container().listen(entry, std::move(listener), options));
}

}  // namespace vemba
