#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/async/scheduler.h"

namespace vemba {

// A broadcast stream: each value goes to the listeners present when it is added, nothing is
// buffered for later listeners. Delivery runs in a microtask (the adding code is never re-entered);
// a listener cancelled before its delivery does not get the value. Copies share one stream.
template <typename T>
class Broadcast {
  struct Listener {
    std::function<void(const T&)> onValue;
    std::function<void()> onDone;
    bool live = true;
  };
  struct State {
    std::vector<std::shared_ptr<Listener>> listeners;
    bool closed = false;

    void remove(const std::shared_ptr<Listener>& l) { std::erase(listeners, l); }
  };

public:
  // Cancels the listener when it goes away. Safe to drop inside the listener's own callback and
  // after the stream itself is gone.
  class Subscription {
  public:
    Subscription() = default;
    Subscription(Subscription&& o) noexcept : state_(std::move(o.state_)), listener_(std::move(o.listener_)) {}
    Subscription& operator=(Subscription&& o) noexcept {
      if (this != &o) {
        cancel();
        state_ = std::move(o.state_);
        listener_ = std::move(o.listener_);
      }
      return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
      if (!listener_) return;
      listener_->live = false;
      if (auto s = state_.lock()) s->remove(listener_);
      listener_.reset();
      state_.reset();
    }
    bool isActive() const { return listener_ && listener_->live; }

  private:
    friend class Broadcast;
    Subscription(std::weak_ptr<State> s, std::shared_ptr<Listener> l) : state_(std::move(s)), listener_(std::move(l)) {}
    std::weak_ptr<State> state_;
    std::shared_ptr<Listener> listener_;
  };

  Broadcast() : state_(std::make_shared<State>()) {}

  // After close() a new listener is told it is done (in a microtask) and gets nothing.
  [[nodiscard]] Subscription listen(std::function<void(const T&)> onValue, std::function<void()> onDone = {}) {
    auto l = std::make_shared<Listener>(Listener{std::move(onValue), std::move(onDone)});
    if (state_->closed) {
      l->live = false;
      if (l->onDone) Scheduler::microtask([l] { l->onDone(); });
      return {};
    }
    state_->listeners.push_back(l);
    return Subscription(state_, l);
  }

  // Dropped silently once closed.
  void add(T value) {
    if (state_->closed || state_->listeners.empty()) return;
    Scheduler::microtask([targets = state_->listeners, v = std::move(value)] {
      for (const auto& l : targets)
        if (l->live) l->onValue(v);
    });
  }

  // Values added before close() are still delivered, then every listener's onDone runs.
  void close() {
    if (state_->closed) return;
    state_->closed = true;
    Scheduler::microtask([targets = std::exchange(state_->listeners, {})] {
      for (const auto& l : targets) {
        if (!l->live) continue;
        l->live = false;
        if (l->onDone) l->onDone();
      }
    });
  }

  bool isClosed() const { return state_->closed; }
  bool hasListeners() const { return !state_->listeners.empty(); }

  // `co_await stream.next()`: the next value added from now on, or nothing when the stream closes.
  auto next() const {
    struct Awaiter {
      Broadcast stream;
      std::shared_ptr<std::optional<T>> result = std::make_shared<std::optional<T>>();
      Subscription sub;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<> h) {
        // The callbacks own what they need: this awaiter lives in the suspended frame and is
        // destroyed right after the resume, while the subscription is still being delivered to.
        auto once = std::make_shared<bool>(false);
        sub = stream.listen(
            [h, r = result, once](const T& v) {
              if (*once) return;
              *once = true;
              *r = v;
              h.resume();
            },
            [h, once] {
              if (*once) return;
              *once = true;
              h.resume();
            });
      }
      std::optional<T> await_resume() {
        sub.cancel();
        return std::move(*result);
      }
    };
    return Awaiter{*this, std::make_shared<std::optional<T>>(), Subscription()};
  }

private:
  std::shared_ptr<State> state_;
};

}  // namespace vemba
