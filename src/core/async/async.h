#pragma once

// Asynchronous work on the UI event loop, in one include.
//
// Conventions:
// - An asynchronous operation returns QCoro::Task<T>; it starts at once and runs until its first
//   co_await. Exceptions travel through co_await like results.
// - Awaited work is awaited; work nobody awaits goes through fireAndLog, because QCoro drops the
//   exception of a task nobody awaits.
// - No capturing coroutine lambdas: the captures die with the lambda while the coroutine is
//   suspended. Write a member or free coroutine that takes its inputs by value.
// - A member coroutine takes a guard (Lifetime::guard, or a QPointer for a QObject) before its
//   first co_await and checks it after every one.
// - Timers, sleeps and "now" go through Clock::current(); tests install a FakeClock.
// - Completer waiters and Broadcast listeners run in microtasks, never inside complete()/add():
//   in tests, FakeClock::flush() or advance() runs them.

#include "core/async/broadcast.h"
#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/async/fire_and_log.h"
#include "core/async/lifetime.h"
#include "core/async/scheduler.h"
#include "core/async/single_flight.h"
#include "core/async/time_limit.h"
