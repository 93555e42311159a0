/*
 * Checks that log captures nest: a line logged while an inner capture is alive also reaches the
 * outer one, in logging order.
 */
#include "core/utils/debug_log.h"

#include <gtest/gtest.h>

namespace vemba {

TEST(DebugLog, NestedCapturesSeeEveryLine) {
  DebugLogCapture outer;
  {
    DebugLogCapture inner;
    debugLog(QStringLiteral("[events] one"));
    EXPECT_TRUE(inner.contains(QStringLiteral("one")));
  }
  debugLog(QStringLiteral("[events] two"));
  EXPECT_EQ(outer.lines(), QStringList({QStringLiteral("[events] one"), QStringLiteral("[events] two")}));
}

}  // namespace vemba
