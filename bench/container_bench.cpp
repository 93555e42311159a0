/*
 * Times the state container alone, with no window or network: cached reads, family lookups,
 * notifying listeners and rebuilding a dependent. Each benchmark makes its own Container and
 * prepares its entries or subscriptions before the loop, so setup is not timed. The providers form
 * two small chains, one value watching another, plus a family keyed by string.
 */
#include <benchmark/benchmark.h>

#include <QString>

#include <vector>

#include "core/async/scheduler.h"
#include "core/container/container.h"

namespace vemba {
namespace {

inline const auto baseUrlProvider =
    Provider<QString>("apiBaseUrlProvider", [](Ref&) { return QStringLiteral("https://api"); });
inline const auto endpointProvider =
    Provider<QString>("endpointProvider", [](Ref& ref) { return ref.watch(baseUrlProvider) + QStringLiteral("/v1"); });
inline const auto memberProvider =
    Provider<int>::family<QString>("memberProvider", [](Ref&, const QString& key) { return int(key.size()); });
inline const auto counterProvider = StateProvider<int>("counterProvider", [](Ref&) { return 0; });
inline const auto sumProvider = Provider<int>("sumProvider", [](Ref& ref) { return ref.watch(counterProvider) + 1; });

// Reading an entry that is already built.
void BM_ReadCachedEntry(benchmark::State& state) {
  Container c;
  c.read(endpointProvider);
  for (auto _ : state) benchmark::DoNotOptimize(c.read(endpointProvider));
}
BENCHMARK(BM_ReadCachedEntry);

// Looking up one member of a family of 10,000 built members.
void BM_FamilyLookupAmong10000Keys(benchmark::State& state) {
  Container c;
  std::vector<QString> keys;
  for (int i = 0; i < 10000; ++i) keys.push_back(QStringLiteral("conversation-%1").arg(i));
  for (const auto& k : keys) c.read(memberProvider(k));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(c.read(memberProvider(keys[i])));
    // 7919 shares no factor with 10,000, so the walk (0, 7919, 5838, ...) reaches all the keys
    // before repeating, in no neighbouring order.
    i = (i + 7919) % keys.size();
  }
}
BENCHMARK(BM_FamilyLookupAmong10000Keys);

// One state change heard by 1,000 listeners.
void BM_NotifyFanOutTo1000Listeners(benchmark::State& state) {
  Container c;
  long heard = 0;
  std::vector<Subscription> subs;
  for (int i = 0; i < 1000; ++i)
    subs.push_back(c.listen(counterProvider, [&heard](const int& next) { heard += next; }));
  auto controller = c.read(counterProvider.notifier());
  int value = 0;
  // The value grows on each pass, so no set repeats the state before it.
  for (auto _ : state) controller->setState(++value);
  benchmark::DoNotOptimize(heard);
  // Items are listener calls, 1,000 for each state change.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_NotifyFanOutTo1000Listeners);

// A change that rebuilds one watching entry at the end of the turn.
void BM_ChangeAndRebuildDependent(benchmark::State& state) {
  Container c;
  auto sub = c.listen(sumProvider, [](const int&) {});
  auto controller = c.read(counterProvider.notifier());
  int value = 0;
  for (auto _ : state) {
    controller->setState(++value);
    // Drained inside the loop, so each change pays for its own rebuild.
    Scheduler::drain();
  }
}
BENCHMARK(BM_ChangeAndRebuildDependent);

}  // namespace
}  // namespace vemba

BENCHMARK_MAIN();
