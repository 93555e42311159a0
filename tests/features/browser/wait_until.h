#pragma once

#include <gtest/gtest.h>

#include <QTest>

namespace vemba::test {

// Waits on the real event loop (a worker decodes, a server answers) for what the test expects.
template <class F>
void waitUntil(F done) {
  EXPECT_TRUE(QTest::qWaitFor(done, 10000));
}

}  // namespace vemba::test
