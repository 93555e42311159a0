// What the live-event dispatcher adds to the reducer for streamed text reaching an open thread.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <vector>

#include "core/network/app_event_dispatcher.h"
#include "features/conversations/data/thread_event_decoder.h"
#include "features/conversations/data/thread_live_events.h"
#include "features/conversations/domain/thread_reducer.h"
#include "features/conversations/presentation/thread_notifier.h"

namespace vemba {
namespace {

constexpr int kEvents = 10000;
const QString kId = QStringLiteral("c1");

MessageList thread(int size) {
  std::vector<Message> items;
  items.reserve(static_cast<size_t>(size) + 1);
  for (int i = 0; i < size; ++i) {
    Message m;
    m.id = QStringLiteral("m%1").arg(i);
    m.conversationId = kId;
    m.role = i % 2 ? MessageRole::assistant : MessageRole::user;
    m.text = QStringLiteral("A message of ordinary length, number %1, with a few words in it.").arg(i);
    items.push_back(std::move(m));
  }
  MessageList list(std::move(items));
  // The streamed reply exists: the pieces only grow it.
  return ThreadReducer::appendDelta(list, kId, QStringLiteral("x"), QStringLiteral("streaming"), false);
}

// 20-character pieces; a new reply every 100 pieces, so the text stays of ordinary length.
std::vector<AppEvent> deltas() {
  std::vector<AppEvent> events;
  events.reserve(kEvents);
  for (int i = 0; i < kEvents; ++i) {
    AppEvent e;
    e.seq = i + 1;
    e.type = QStringLiteral("message.delta");
    e.conversationId = kId;
    Json data{{"id", "streaming"}, {"delta", "twenty characters!! "}};
    if (i % 100 == 0) data["reset"] = true;
    e.data = data;
    events.push_back(std::move(e));
  }
  return events;
}

// The reducer alone over the same events: the cost the dispatcher is compared with.
void BM_ReducerAlone(benchmark::State& bench) {
  const auto events = deltas();
  std::vector<ThreadEvent> reduced;
  for (const AppEvent& e : events) reduced.push_back(threadEventOf(e));
  const MessageList start = thread(static_cast<int>(bench.range(0)));
  for (auto _ : bench) {
    MessageList list = start;
    for (const ThreadEvent& e : reduced) list = ThreadReducer::applyEvent(list, e, kId);
    benchmark::DoNotOptimize(list.size());
  }
  bench.SetItemsProcessed(bench.iterations() * kEvents);
}
BENCHMARK(BM_ReducerAlone)->Arg(500)->Unit(benchmark::kMillisecond);

// The whole path of the running app: pulse, routing by type and id, the open thread's notifier
// (reduce, publish, the screen's listener).
void BM_DispatchToOpenThread(benchmark::State& bench) {
  const auto events = deltas();
  const MessageList start = thread(static_cast<int>(bench.range(0)));
  for (auto _ : bench) {
    bench.PauseTiming();
    auto container = std::make_unique<Container>();
    container->read(threadSeedsProvider)->insert(kId, ThreadSeed{Conversation{}, start});
    int heard = 0;
    Subscription screen = container->listen(threadProvider(kId), [&heard](const ThreadState&) { ++heard; });
    auto dispatcher = std::make_unique<AppEventDispatcher>(*container);
    bench.ResumeTiming();
    for (const AppEvent& e : events) dispatcher->dispatch(e);
    benchmark::DoNotOptimize(heard);
    bench.PauseTiming();
    dispatcher.reset();
    screen.close();
    container.reset();
    bench.ResumeTiming();
  }
  bench.SetItemsProcessed(bench.iterations() * kEvents);
}
BENCHMARK(BM_DispatchToOpenThread)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the container's end-of-turn work posts to the event loop
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
