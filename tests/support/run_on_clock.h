#pragma once

#include <chrono>
#include <exception>

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include "support/fake_clock.h"
#include "support/task_outcome.h"

namespace vemba::testing {

// Starts the task and moves virtual time on a second at a time until it is done (at most a minute);
// its failure is thrown again.
template <class T>
void runOnClock(FakeClock& clock, QCoro::Task<T> task) {
  auto out = start(std::move(task));
  for (int i = 0; i < 60 && !out->done; ++i) clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(out->done);
  if (out->error) std::rethrow_exception(out->error);
}

}  // namespace vemba::testing
