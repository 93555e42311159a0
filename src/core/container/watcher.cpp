/*
 * Runs a widget's rebuild callback and keeps its subscriptions in step with what the latest run
 * watched. A change calls schedule(), the container later calls runRebuild(), and watch() stamps
 * each entry it meets with the run's generation, so that stale ones can be dropped afterwards. The
 * container is looked up once, then used only while its token has not expired.
 */
#include "core/container/watcher.h"

#include "core/async/fire_and_log.h"
#include "core/utils/debug_log.h"

namespace vemba {

namespace {
Watcher::FailureHandler& failureHandler() {
  static Watcher::FailureHandler handler;
  return handler;
}
}  // namespace

namespace detail {

Container& WatcherState::resolve() {
  if (container) {
    if (containerToken.expired()) throw StateError(QStringLiteral("the widget's container is gone"));
    return *container;
  }
  container = &Container::of(owner.data());
  containerToken = ContainerAccess::token(*container);
  return *container;
}

void WatcherState::schedule() {
  // Returns quietly when there is nothing to rebuild or no container to do it, so a late change
  // notice is harmless.
  if (!container || containerToken.expired() || !owner) return;
  ContainerAccess::scheduleRebuild(*container, shared_from_this());
}

void WatcherState::runRebuild() {
  if (!owner || !rebuild) return;
  // Holds this state until the function returns, since the callback may destroy the Watcher that
  // owns it.
  auto keep = shared_from_this();
  ++generation;
  const std::uint64_t current = generation;
  const QString widget = QString::fromLatin1(owner->metaObject()->className());
  auto run = rebuild;  // the widget may go away during its own rebuild
  lastWatched.clear();
  try {
    run();
  } catch (...) {
    const QString after = lastWatched.isEmpty() ? QString() : QStringLiteral(" after watching %1").arg(lastWatched);
    const QString line = QStringLiteral("[container] rebuild of %1 failed%2: %3")
                             .arg(widget, after, errorText(std::current_exception()));
    debugLog(line);
    if (failureHandler()) failureHandler()(line);
  }
  // What this rebuild no longer watched is let go (closing may dispose it at the end of the turn).
  std::vector<Subscription> dropped;
  // An entry stamped 4 that run 5 did not watch still holds 4 and moves to dropped, whose
  // subscriptions close only once the list is consistent again.
  std::erase_if(watched, [&](Watched& w) {
    if (w.generation == current) return false;
    dropped.push_back(std::move(w.subscription));
    return true;
  });
}

// Both lists are emptied before their subscriptions close at the end of the scope. With rebuild
// null, a run that was already scheduled returns at once.
void WatcherState::release() {
  auto w = std::move(watched);
  watched.clear();
  auto l = std::move(listens);
  listens.clear();
  rebuild = nullptr;
}

}  // namespace detail

Watcher::FailureHandler Watcher::setFailureHandler(FailureHandler handler) {
  return std::exchange(failureHandler(), std::move(handler));
}

Watcher::Watcher(QObject* owner, std::function<void()> rebuild, Container* container)
    : state_(std::make_shared<detail::WatcherState>()) {
  state_->owner = owner;
  state_->rebuild = std::move(rebuild);
  if (container) {
    state_->container = container;
    state_->containerToken = detail::ContainerAccess::token(*container);
  }
}

Watcher::~Watcher() { state_->release(); }

void Watcher::rebuildNow() { state_->runRebuild(); }

void Watcher::scheduleRebuild() {
  state_->resolve();
  state_->schedule();
}

Container& Watcher::container() { return state_->resolve(); }

}  // namespace vemba
