// Preloaded (LD_PRELOAD) beside the first-paint hook into a start run under callgrind, which runs a program some
// 50 times slower than the machine: the monotonic clocks the program reads go that much slower too, so its timers
// fire at the same points of its work as in a native start. Without it, timers meant for after the first frame
// (the deferred start-up work's fallback, the carousel's ticks) fire before it, and the count holds work a native
// start never does before its first frame. VEMBA_SLOW_CLOCK sets the factor (default 50).
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace {

using ClockGetTime = int (*)(clockid_t, timespec*);

constexpr int kClocks = 16;
// Each clock's first reading, 0 until then.
std::atomic<long long> origin[kClocks];

double factor() {
  static const double value = [] {
    const char* given = std::getenv("VEMBA_SLOW_CLOCK");
    const double parsed = given ? std::strtod(given, nullptr) : 0;
    return parsed >= 1 ? parsed : 50.0;
  }();
  return value;
}

ClockGetTime real() {
  static const auto next = reinterpret_cast<ClockGetTime>(dlsym(RTLD_NEXT, "clock_gettime"));
  return next;
}

}  // namespace

extern "C" int clock_gettime(clockid_t id, timespec* ts) {
  const ClockGetTime next = real();
  if (!next) return -1;
  const int result = next(id, ts);
  // The wall clock stays true (dates, certificates); every other clock is slowed from its first reading.
  if (result != 0 || id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE || id < 0 || id >= kClocks) return result;
  const long long now = ts->tv_sec * 1000000000LL + ts->tv_nsec;
  long long unset = 0;
  origin[id].compare_exchange_strong(unset, now);
  const long long start = origin[id].load();
  const long long slowed = start + static_cast<long long>(static_cast<double>(now - start) / factor());
  ts->tv_sec = slowed / 1000000000LL;
  ts->tv_nsec = slowed % 1000000000LL;
  return 0;
}
