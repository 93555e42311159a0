#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace vemba {

// Work stopped because its caller no longer wants it (an entry rebuilt or disposed, a screen closed).
// Not a failure: no retry, no toast and no error log treats it as one.
class Aborted : public std::exception {
public:
  const char* what() const noexcept override { return "Cancelled"; }
};

// True when `error` is an Aborted.
bool isAborted(const std::exception_ptr& error);

namespace detail {
struct AbortState;
}

// Unregisters an abort callback when dropped (or at reset()).
class AbortRegistration {
public:
  AbortRegistration() = default;
  AbortRegistration(std::weak_ptr<detail::AbortState> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
  AbortRegistration(AbortRegistration&& other) noexcept;
  AbortRegistration& operator=(AbortRegistration&& other) noexcept;
  AbortRegistration(const AbortRegistration&) = delete;
  AbortRegistration& operator=(const AbortRegistration&) = delete;
  ~AbortRegistration() { reset(); }

  void reset();

private:
  std::weak_ptr<detail::AbortState> state_;
  std::uint64_t id_ = 0;
};

// The read side of an AbortController, passed by value to the work it may stop. A default signal
// never aborts.
//
//   AbortController stop;                                   // held by the caller
//   Json me = co_await api.withAbort(stop.signal()).getJson("/v1/me");
//   stop.abort();                                           // the call ends at once with Aborted
class AbortSignal {
public:
  AbortSignal() = default;

  bool aborted() const;
  // Throws Aborted once aborted.
  void throwIfAborted() const;
  // Calls `callback` once, synchronously, when the signal aborts (at once when it already has).
  // The callback must not resume a coroutine inline: post it (Scheduler::microtask).
  [[nodiscard]] AbortRegistration onAbort(std::function<void()> callback) const;
  // False for a default signal (one that can never abort).
  bool canAbort() const { return state_ != nullptr; }

private:
  friend class AbortController;
  explicit AbortSignal(std::shared_ptr<detail::AbortState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::AbortState> state_;
};

// The token a caller holds. Dropping it aborts too: work nobody holds a controller for is not wanted.
class AbortController {
public:
  AbortController();
  ~AbortController() { abort(); }
  AbortController(AbortController&& other) noexcept = default;
  AbortController& operator=(AbortController&& other) noexcept {
    if (this != &other) {
      abort();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  AbortController(const AbortController&) = delete;
  AbortController& operator=(const AbortController&) = delete;

  AbortSignal signal() const { return AbortSignal(state_); }
  // Idempotent; runs the registered callbacks once.
  void abort();
  bool aborted() const;

private:
  std::shared_ptr<detail::AbortState> state_;
};

}  // namespace vemba
