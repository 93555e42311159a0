/*
 * Times one debugLog call with a capture alive, plus the clear that follows it.
 */
#include <benchmark/benchmark.h>
#include "core/utils/debug_log.h"
static void BM_DebugLogCaptured(benchmark::State& state) {
  vemba::DebugLogCapture capture;
  for (auto _ : state) {
    vemba::debugLog(QStringLiteral("[bench] line"));
    capture.clear();
  }
}
BENCHMARK(BM_DebugLogCaptured);
BENCHMARK_MAIN();
