// Streamed text and page merges on threads of different lengths.

#include <benchmark/benchmark.h>

#include <QTimeZone>

#include <vector>

#include "features/conversations/domain/thread_reducer.h"
#include "features/conversations/presentation/thread_notifier.h"

namespace vemba {
namespace {

const QDateTime kStart = QDateTime(QDate(2025, 6, 11), QTime(8, 0), Qt::UTC);

Message messageAt(int i) {
  Message m;
  m.id = QStringLiteral("m%1").arg(i);
  m.conversationId = QStringLiteral("c1");
  m.role = i % 2 ? MessageRole::assistant : MessageRole::user;
  m.text = QStringLiteral("A message of ordinary length, number %1, with a few words in it.").arg(i);
  m.clientId = i % 2 ? std::nullopt : std::optional<QString>(QStringLiteral("k%1").arg(i));
  m.createdAt = kStart.addSecs(i);
  return m;
}

MessageList thread(int size) {
  std::vector<Message> items;
  items.reserve(static_cast<size_t>(size));
  for (int i = 0; i < size; ++i) items.push_back(messageAt(i));
  return MessageList(std::move(items));
}

std::vector<ThreadEvent> deltas(int count, int replyLength) {
  std::vector<ThreadEvent> events;
  events.reserve(static_cast<size_t>(count));
  const std::string piece = "twenty characters!! ";
  for (int i = 0; i < count; ++i) {
    Json data{{"id", "streaming"}, {"delta", piece}};
    // A new reply every replyLength pieces (the same message, text started over).
    if (replyLength > 0 && i % replyLength == 0) data["reset"] = true;
    events.push_back(ThreadEvent{QStringLiteral("message.delta"), QStringLiteral("c1"), std::move(data)});
  }
  return events;
}

// The notifier's path for one piece: reduce, compare with the published state, publish.
void applyAll(ThreadState& state, const std::vector<ThreadEvent>& events) {
  for (const ThreadEvent& event : events) {
    MessageList next = ThreadReducer::applyEvent(state.messages, event, state.conversationId);
    if (next.sameAs(state.messages)) continue;
    ThreadState published = state;
    published.messages = std::move(next);
    published.streamingId = QStringLiteral("streaming");
    if (!(published == state)) state = std::move(published);
  }
}

// 10,000 pieces of 20 characters per iteration, replies of 100 pieces (2,000 characters).
void BM_DeltaStream(benchmark::State& bench) {
  const int size = static_cast<int>(bench.range(0));
  const auto events = deltas(10000, 100);
  for (auto _ : bench) {
    bench.PauseTiming();
    ThreadState state;
    state.conversationId = QStringLiteral("c1");
    state.messages = thread(size);
    // The streamed reply exists: the pieces only grow it.
    state.messages = ThreadReducer::appendDelta(state.messages, QStringLiteral("c1"), QStringLiteral("x"),
                                                QStringLiteral("streaming"), false);
    state.messages.indexOf(QStringLiteral("streaming"));
    bench.ResumeTiming();
    applyAll(state, events);
    benchmark::DoNotOptimize(state.messages.size());
    // Dropping the thread is not part of streaming.
    bench.PauseTiming();
    state = ThreadState();
    bench.ResumeTiming();
  }
  bench.counters["per_delta_us"] = benchmark::Counter(static_cast<double>(bench.iterations()) * 10000 / 1e6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DeltaStream)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// One reply of all 10,000 pieces (200,000 characters): the growing text is copied per piece.
void BM_DeltaOneLongReply(benchmark::State& bench) {
  const int size = static_cast<int>(bench.range(0));
  const auto events = deltas(10000, 0);
  for (auto _ : bench) {
    bench.PauseTiming();
    ThreadState state;
    state.conversationId = QStringLiteral("c1");
    state.messages = ThreadReducer::appendDelta(thread(size), QStringLiteral("c1"), QStringLiteral("x"),
                                                QStringLiteral("streaming"), false);
    state.messages.indexOf(QStringLiteral("streaming"));
    bench.ResumeTiming();
    applyAll(state, events);
    benchmark::DoNotOptimize(state.messages.size());
    // Dropping the thread is not part of streaming.
    bench.PauseTiming();
    state = ThreadState();
    bench.ResumeTiming();
  }
  bench.counters["per_delta_us"] = benchmark::Counter(static_cast<double>(bench.iterations()) * 10000 / 1e6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DeltaOneLongReply)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

// A refresh: the newest 50 messages (server copies) merged into the thread.
void BM_MergeNewestPage(benchmark::State& bench) {
  const int size = static_cast<int>(bench.range(0));
  std::vector<Message> page;
  for (int i = size - 50; i < size; ++i) page.push_back(messageAt(i));
  const MessageList fetched(std::move(page));
  MessageList current;
  for (auto _ : bench) {
    bench.PauseTiming();
    // A list whose id index is not built yet: the merge pays for it.
    current = thread(size);
    bench.ResumeTiming();
    std::optional<MessageList> merged = ThreadReducer::merge(current, fetched);
    benchmark::DoNotOptimize(merged->size());
    bench.PauseTiming();
    merged.reset();
    bench.ResumeTiming();
  }
  bench.SetComplexityN(size);
}
BENCHMARK(BM_MergeNewestPage)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vemba

BENCHMARK_MAIN();
