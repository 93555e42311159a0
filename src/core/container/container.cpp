/*
 * Runs the life of container entries: building, notifying subscribers, rebuilding after changes
 * and disposing. A change marks an entry dirty and a lost observer makes an auto-dispose entry a
 * candidate; both wait for a scheduled flush. The flush settles dirty entries first, then widget
 * rebuilds, then candidates, and starts from the top after each step, since one kind of work can
 * cause another. Reading a dirty entry earlier builds it on the spot through ensureBuilt. The
 * scheduled flush holds only a weak token, so it does nothing once the container is gone.
 */
#include "core/container/container.h"

#include <QVariant>

#include <algorithm>

#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"

namespace vemba {
namespace {

const char* const kContainerProperty = "vemba.container";
Container* processFallback = nullptr;

}  // namespace

namespace detail {

// Ids run 0, 1, 2 and index each container's slots_ directly. The counter is local to the function
// so that entry initializers can draw from it before main().
std::uint32_t nextEntryId() {
  static std::uint32_t next = 0;
  return next++;
}

std::shared_ptr<Subscriber> NodeBase::addSubscriber(std::function<void(const void*, const void*)> fn) {
  auto subscriber = std::make_shared<Subscriber>();
  subscriber->source = weak_from_this();
  subscriber->slot = subscribers.size();
  subscriber->notify = std::move(fn);
  subscribers.push_back(subscriber);
  ++liveSubscribers;
  return subscriber;
}

// Leaves a null tombstone instead of erasing, so that the indices of a running notification stay
// valid. Compaction waits until more than half the list is dead: 9 tombstones in 17 slots trigger
// it (18 > 17), 9 in 18 slots do not.
void NodeBase::removeSubscriber(Subscriber& subscriber) {
  if (subscriber.slot < subscribers.size() && subscribers[subscriber.slot].get() == &subscriber) {
    subscribers[subscriber.slot] = nullptr;
    ++tombstones;
  }
  if (liveSubscribers > 0) --liveSubscribers;
  if (notifying == 0 && tombstones > 8 && tombstones * 2 > subscribers.size()) compact();
  if (!disposed && autoDispose && !observed()) ContainerAccess::addCandidate(*this);
}

void NodeBase::releaseKeepAlive() {
  if (keepAliveCount > 0) --keepAliveCount;
  if (!disposed && autoDispose && !observed()) ContainerAccess::addCandidate(*this);
}

// Slides live subscribers down in order and renumbers them: [A, null, B] becomes [A, B], and B's
// slot goes from 2 to 1. It must not run while notifySubscribers walks the list.
void NodeBase::compact() {
  size_t out = 0;
  for (size_t i = 0; i < subscribers.size(); ++i) {
    if (!subscribers[i]) continue;
    subscribers[i]->slot = out;
    if (out != i) subscribers[out] = std::move(subscribers[i]);
    ++out;
  }
  subscribers.resize(out);
  tombstones = 0;
}

void NodeBase::notifySubscribers(const void* prev, const void* next) {
  auto keep = shared_from_this();
  ++notifying;
  // Subscribers added meanwhile hear of the next change; removed ones are skipped.
  const size_t count = subscribers.size();
  for (size_t i = 0; i < count && i < subscribers.size(); ++i) {
    // This copy keeps the subscriber and its callback alive even if the callback closes its own
    // subscription.
    std::shared_ptr<Subscriber> subscriber = subscribers[i];
    if (!subscriber || !subscriber->active) continue;
    try {
      subscriber->notify(prev, next);
    } catch (const std::exception& e) {
      debugLog(QStringLiteral("[container] a listener of %1 failed: %2").arg(name, QString::fromUtf8(e.what())));
    } catch (...) {
      debugLog(QStringLiteral("[container] a listener of %1 failed").arg(name));
    }
    if (disposed) break;
  }
  --notifying;
  if (notifying == 0 && tombstones > 0) compact();
}

void NodeBase::deactivateSubscribers() {
  for (auto& subscriber : subscribers) {
    if (subscriber) subscriber->active = false;
  }
  // A running notification still walks this vector, so its slots are emptied in place rather than
  // removed.
  if (notifying == 0) {
    subscribers.clear();
  } else {
    for (auto& subscriber : subscribers) subscriber = nullptr;
  }
  liveSubscribers = 0;
  tombstones = 0;
}

}  // namespace detail

// Subscription, KeepAliveLink, Ref ---------------------------------------------------------------

void Subscription::close() {
  // Moving the pointer out makes a second close do nothing. A subscriber that its node's disposal
  // already deactivated is not counted down again.
  auto subscriber = std::move(subscriber_);
  if (!subscriber || !subscriber->active) return;
  subscriber->active = false;
  if (auto node = subscriber->source.lock()) node->removeSubscriber(*subscriber);
}

bool Subscription::isActive() const { return subscriber_ && subscriber_->active; }

void KeepAliveLink::close() {
  auto weak = std::move(node_);
  node_.reset();
  if (auto node = weak.lock()) {
    if (!node->disposed) node->releaseKeepAlive();
  }
}

std::shared_ptr<detail::NodeBase> Ref::lock() const {
  auto node = node_.lock();
  if (!node || node->disposed) throw StateError(QStringLiteral("an entry was used after it was disposed"));
  return node;
}

void Ref::invalidateSelf() { detail::ContainerAccess::markDirty(*lock()); }

void Ref::onDispose(std::function<void()> callback) { lock()->disposers.push_back(std::move(callback)); }

KeepAliveLink Ref::keepAlive() {
  auto self = lock();
  ++self->keepAliveCount;
  return KeepAliveLink(self);
}

// Unlike lock(), this does not throw after disposal: it returns a guard of a lifetime that has
// already ended, so a coroutine that asks late just sees its build as over.
Lifetime::Guard Ref::buildGuard() const {
  auto node = node_.lock();
  if (!node || node->disposed) {
    static const Lifetime* const ended = [] {
      auto* l = new Lifetime;  // lives as long as the process
      l->end();
      return l;
    }();
    return ended->guard();
  }
  return node->buildLifetime->guard();
}

AbortSignal Ref::abortSignal() const {
  auto node = node_.lock();
  if (!node || node->disposed) {
    static const AbortController* const aborted = [] {
      auto* c = new AbortController;  // lives as long as the process
      c->abort();
      return c;
    }();
    return aborted->signal();
  }
  return node->buildAbort->signal();
}

bool Ref::mounted() const {
  auto node = node_.lock();
  return node && !node->disposed;
}

Container& Ref::container() { return *lock()->container; }

QString Ref::name() const {
  auto node = node_.lock();
  return node ? node->name : QString();
}

// Container ----------------------------------------------------------------------------------------

Container::Container(std::vector<Override> overrides) : token_(std::make_shared<Container*>(this)) {
  // Stored before an entry can be read, so node creation finds the replacement factory. If an
  // entry is overridden twice, the last one wins.
  for (auto& o : overrides) slot(o.entryId()).override = o.factory();
}

Container::~Container() {
  // Set first: from here on no flush, rebuild or candidate is queued, and findOrCreate throws
  // instead of creating an entry.
  destroying_ = true;
  token_.reset();
  // Latest built first, so an entry is disposed before the entries it watches.
  for (int round = 0; round < 8; ++round) {
    std::vector<std::shared_ptr<detail::NodeBase>> nodes;
    for (auto& s : slots_) {
      if (s.node) nodes.push_back(s.node);
      if (s.table) s.table->collect(nodes);
    }
    // Disposal takes a node out of its slot or table, so a later round finds nothing and ends the
    // loop.
    if (nodes.empty()) break;
    std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a->sequence > b->sequence; });
    for (auto& node : nodes) dispose(*node);
  }
  dirty_.clear();
  candidates_.clear();
  for (auto& root : roots_) {
    // A root that now resolves to another container keeps its property.
    if (root && find(root) == this) root->setProperty(kContainerProperty, QVariant());
  }
  if (processFallback == this) processFallback = nullptr;
}

void Container::ensureBuilt(detail::NodeBase& node) {
  using Phase = detail::NodeBase::Phase;
  if (node.disposed) throw StateError(node.name + QStringLiteral(" was disposed"));
  // A read that arrives during the entry's own build is a cycle: A reads B, B reads A, and A is
  // still in the building phase.
  if (node.phase == Phase::building) throw StateError(node.name + QStringLiteral(" depends on itself"));
  if (node.phase == Phase::built && !node.dirty) return;
  build(node);
}

void Container::build(detail::NodeBase& node) {
  auto keep = node.shared_from_this();
  releaseBuild(node);
  // Cleared before the build runs, so that a change arriving meanwhile can mark the entry dirty
  // again.
  node.dirty = false;
  node.phase = detail::NodeBase::Phase::building;
  try {
    node.performBuild();
  } catch (...) {
    // A failed build counts as built too, so ensureBuilt does not retry it on every read, only
    // after the entry is marked dirty.
    node.phase = detail::NodeBase::Phase::built;
    auto error = std::current_exception();
    debugLog(QStringLiteral("[container] %1 failed to build: %2").arg(node.name, errorText(error)));
    node.fail(error);
  }
  node.phase = detail::NodeBase::Phase::built;
  // Numbered after the build, so entries that were built while it ran hold lower numbers. The
  // destructor's newest-first order rests on this.
  node.sequence = nextSequence_++;
}

// Ends what the current build holds, in order: lifetime, abort signal, dispose callbacks, watches.
// Each is swapped or moved out of the node before it is ended, so a callback that reaches back
// into the node cannot alter a list being walked.
void Container::releaseBuild(detail::NodeBase& node) {
  // What the old build awaits is dropped or stopped first, so its late results cannot land.
  auto lifetime = std::exchange(node.buildLifetime, std::make_unique<Lifetime>());
  lifetime->end();
  auto abort = std::exchange(node.buildAbort, std::make_unique<AbortController>());
  abort->abort();
  auto disposers = std::move(node.disposers);
  node.disposers.clear();
  for (auto& disposer : disposers) {
    try {
      disposer();
    } catch (...) {
      debugLog(
          QStringLiteral("[container] onDispose of %1 failed: %2").arg(node.name, errorText(std::current_exception())));
    }
  }
  auto subscriptions = std::move(node.ownSubscriptions);
  node.ownSubscriptions.clear();
  subscriptions.clear();  // closes them: what only this build watched may now be disposed
}

void Container::dispose(detail::NodeBase& node) {
  if (node.disposed) return;
  // unregister() drops the container's own reference, which may be the last one.
  auto keep = node.shared_from_this();
  // Unregistered first, so that lookups made by the dispose callbacks no longer find this node.
  if (node.unregister) {
    auto unregister = std::move(node.unregister);
    node.unregister = nullptr;
    unregister();
  }
  releaseBuild(node);
  node.disposed = true;
  node.dirty = false;
  node.deactivateSubscribers();
  node.releaseNotifier();
  // Waiters resume last, with the disposed flag already set, so a pending future throws instead of
  // waiting forever.
  node.settle();
}

void Container::markDirty(detail::NodeBase& node) {
  // An unbuilt entry needs no mark because its next read builds it anyway, and a dirty one is
  // already queued.
  if (node.disposed || node.dirty || node.phase == detail::NodeBase::Phase::unbuilt) return;
  node.dirty = true;
  dirty_.push_back(node.shared_from_this());
  scheduleFlush();
}

void Container::addCandidate(detail::NodeBase& node) {
  if (node.candidate || destroying_) return;
  node.candidate = true;
  candidates_.push_back(node.weak_from_this());
  scheduleFlush();
}

void Container::scheduleRebuild(const std::shared_ptr<detail::RebuildTarget>& target) {
  if (target->scheduled || destroying_) return;
  target->scheduled = true;
  rebuilds_.push_back(target);
  scheduleFlush();
}

void Container::scheduleFlush() {
  if (flushScheduled_ || destroying_) return;
  flushScheduled_ = true;
  Scheduler::microtask([weak = std::weak_ptr<Container*>(token_)] {
    if (auto alive = weak.lock()) (*alive)->flush();
  });
}

void Container::flush() {
  if (flushing_ || destroying_) return;
  flushing_ = true;
  // Lowered before the work starts, so changes made meanwhile can schedule a further flush. The
  // loop below often handles them first, and that flush then finds nothing to do.
  flushScheduled_ = false;
  // Entries or widgets that keep changing what they watch would never settle: leave the rest to
  // the next turn instead of hanging.
  int steps = 0;
  for (;; ++steps) {
    // A step is one dirty entry, or one whole batch of rebuilds or candidates. Work left over
    // stays in its queue.
    if (steps == 100000) {
      debugLog(QStringLiteral("[container] the entries do not settle; continuing next turn"));
      flushing_ = false;
      scheduleFlush();
      return;
    }
    if (!dirty_.empty()) {
      auto node = std::move(dirty_.front());
      dirty_.pop_front();
      // The flag decides, not the queue: an early read may have rebuilt the entry since it was
      // queued.
      if (node->disposed || !node->dirty) continue;
      if (node->observed()) {
        build(*node);
      } else {
        // Nobody looks: drop this build now and build again on the next read.
        releaseBuild(*node);
        node->dirty = false;
        node->phase = detail::NodeBase::Phase::unbuilt;
        node->settle();  // whoever awaits its build starts it again
        if (node->autoDispose) addCandidate(*node);
      }
      continue;
    }
    if (!rebuilds_.empty()) {
      // Taken out as a batch, because a rebuild may schedule more. Those wait for a later pass,
      // after the entries changed here have settled.
      auto targets = std::move(rebuilds_);
      rebuilds_.clear();
      for (auto& weak : targets) {
        if (auto target = weak.lock()) {
          // Cleared before the call, so that a target can be scheduled again from inside its own
          // rebuild.
          target->scheduled = false;
          target->runRebuild();
        }
      }
      continue;
    }
    if (!candidates_.empty()) {
      auto candidates = std::move(candidates_);
      candidates_.clear();
      for (auto& weak : candidates) {
        auto node = weak.lock();
        if (!node) continue;
        node->candidate = false;
        // Checked again, since the entry may have gained an observer after it was queued.
        // Disposing A closes its watch on B, which can make B a candidate for the next pass.
        if (!node->disposed && node->autoDispose && !node->observed()) dispose(*node);
      }
      continue;
    }
    break;
  }
  flushing_ = false;
  flushScheduled_ = false;
}

void Container::attachTo(QObject* root) {
  root->setProperty(kContainerProperty, QVariant::fromValue(static_cast<void*>(this)));
  roots_.emplace_back(root);
}

// The object itself is asked first, then its parents, so the nearest attached container wins. The
// fallback answers when none is attached, or when the object is null, and may itself be null.
Container* Container::find(const QObject* object) {
  for (const QObject* o = object; o; o = o->parent()) {
    const QVariant v = o->property(kContainerProperty);
    if (v.isValid()) return static_cast<Container*>(v.value<void*>());
  }
  return processFallback;
}

Container& Container::of(const QObject* object) {
  if (auto* c = find(object)) return *c;
  throw StateError(QStringLiteral("no service container for this widget"));
}

void Container::setFallback(Container* container) { processFallback = container; }

Container* Container::fallback() { return processFallback; }

}  // namespace vemba
