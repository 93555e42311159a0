#pragma once

#include <QDateTime>

#include <memory>
#include <vector>

#include "core/async/clock.h"

namespace vemba {

// Virtual time for tests. Installs itself as Clock::current() for its lifetime and restores the
// previous clock when it goes away; timers still pending then never fire.
//
// advance() fires due timers in time order (equal times in the order they were started, periodic
// ones again at each interval), with now() set to each timer's time, and runs microtasks and
// posted Qt events before each timer and at the end, so that a coroutine resumed by one timer
// goes on before the next timer fires.
class FakeClock final : public Clock {
public:
  // Wednesday 11 June 2025, 10:00 local time: far from any daylight-saving change.
  static QDateTime defaultStart();

  explicit FakeClock(QDateTime start = defaultStart());
  ~FakeClock() override;
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  QDateTime now() const override;
  // Virtual time since the start, moved by advance() and advanceMicroseconds().
  std::chrono::microseconds monotonic() const override;
  TimerHandle startTimer(Duration delay, std::function<void()> callback) override;
  TimerHandle startPeriodic(Duration interval, std::function<void()> callback) override;

  void advance(Duration by);
  // As advance, for boundaries finer than a millisecond: timers fire as whole milliseconds pass.
  void advanceMicroseconds(std::chrono::microseconds by);
  // Moves to `time` (not before now), firing what falls due on the way.
  void advanceTo(const QDateTime& time);
  // Runs microtasks and posted events until nothing is left, and timers due now; time stands still.
  void flush() { advance(Duration(0)); }

  // Virtual milliseconds since the start.
  qint64 elapsedMs() const { return elapsed_; }
  int pendingTimers() const;

private:
  struct Timer;
  void runPosted();

  QDateTime start_;
  qint64 elapsed_ = 0;
  qint64 subMs_ = 0;  // microseconds past elapsed_
  quint64 nextSeq_ = 0;
  std::vector<std::shared_ptr<Timer>> timers_;
  Clock* previous_;
};

}  // namespace vemba
