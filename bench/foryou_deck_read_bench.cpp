// Reading the For You deck reply, built from the reading's own sources (bench/CMakeLists.txt), so that it
// can be measured in a release build without building the whole app. The whole refresh (the reply over the
// HTTP seam, the kept copy, publishing) is BM_RefreshAndPublish in foryou_deck_bench.

#include <benchmark/benchmark.h>

#include <string>

#include "core/network/json_dom.h"
#include "features/foryou/domain/foryou_deck.h"
#include "support/foryou_deck_sample.h"

namespace {

// The road of a refresh before: the reply decoded into a Json (decodeJson, what the API client does for
// every reply), then the records read from it.
void BM_ReadDeckReplyThroughJson(benchmark::State& state) {
  const std::string bytes = vemba::fullForYouDeck().dump();
  for (auto _ : state) benchmark::DoNotOptimize(vemba::ForYouDeck::fromJson(vemba::decodeJson(bytes)));
  state.counters["reply_kb"] = static_cast<double>(bytes.size()) / 1024.0;
}
BENCHMARK(BM_ReadDeckReplyThroughJson)->Unit(benchmark::kMillisecond);

// The road now: the records read straight from simdjson's document.
void BM_ReadDeckReplyFromText(benchmark::State& state) {
  const std::string bytes = vemba::fullForYouDeck().dump();
  for (auto _ : state) benchmark::DoNotOptimize(vemba::ForYouDeck::fromJsonText(bytes));
}
BENCHMARK(BM_ReadDeckReplyFromText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
