#pragma once

#include <functional>

namespace vemba {

// The microtask queue: work queued here runs, in order, as soon as the current event finishes and
// before any other queued event or timer. Microtasks queued by a microtask run in the same drain.
class Scheduler {
public:
  static void microtask(std::function<void()> task);
  // Runs every queued microtask now (FakeClock uses this between timers).
  static void drain();
  static bool hasPending();
};

}  // namespace vemba
