/*
 * Runs the callbacks registered through a controller's signals when it aborts. Controller and
 * signals own one shared AbortState, while registrations hold it weakly. Nothing here locks, so
 * all of them belong on one thread.
 */
#include "core/async/abort.h"

#include <map>
#include <utility>

namespace vemba {

namespace detail {
struct AbortState {
  bool aborted = false;
  // Starts at 1, so the 0 of an empty registration matches no callback.
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, std::function<void()>> callbacks;
};
}  // namespace detail

bool isAborted(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const Aborted&) {
    return true;
  } catch (...) {
    return false;
  }
}

AbortRegistration::AbortRegistration(AbortRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

AbortRegistration& AbortRegistration::operator=(AbortRegistration&& other) noexcept {
  if (this != &other) {
    reset();
    state_ = std::move(other.state_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void AbortRegistration::reset() {
  if (auto state = state_.lock()) state->callbacks.erase(id_);
  state_.reset();
  id_ = 0;
}

bool AbortSignal::aborted() const { return state_ && state_->aborted; }

void AbortSignal::throwIfAborted() const {
  if (aborted()) throw Aborted();
}

AbortRegistration AbortSignal::onAbort(std::function<void()> callback) const {
  if (!state_) return {};
  if (state_->aborted) {
    callback();
    return {};
  }
  const std::uint64_t id = state_->nextId++;
  state_->callbacks.emplace(id, std::move(callback));
  return AbortRegistration(state_, id);
}

AbortController::AbortController() : state_(std::make_shared<detail::AbortState>()) {}

void AbortController::abort() {
  if (!state_ || state_->aborted) return;
  // A callback may destroy this controller, so the loop works on its own reference.
  auto keep = state_;
  // Set before the loop: a nested abort() returns early, and an onAbort made from a callback runs
  // at once instead of joining the map.
  keep->aborted = true;
  // One at a time: a callback may unregister (or destroy the owner of) another one still to come.
  while (!keep->callbacks.empty()) {
    auto first = keep->callbacks.begin();
    // Taken out of the map first, so a callback that resets its own registration does not destroy
    // itself while running.
    auto callback = std::move(first->second);
    keep->callbacks.erase(first);
    callback();
  }
}

bool AbortController::aborted() const { return state_ && state_->aborted; }

}  // namespace vemba
