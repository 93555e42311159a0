#include <benchmark/benchmark.h>

#include <QByteArray>

#include "live_event_frames.h"
#include "core/network/sse_frame_parser.h"

namespace {

// The live-event frames as the server sends them: "id:" and "data:" lines.
const QByteArray& stream() {
  static const QByteArray bytes = [] {
    QByteArray out;
    out.reserve(48 * 1024 * 1024);
    qint64 seq = 0;
    for (const QByteArray& frame : vemba::liveEventFrames())
      out += "id: " + QByteArray::number(++seq) + "\ndata: " + frame + "\n\n";
    return out;
  }();
  return bytes;
}

// Framing and UTF-8 checking of the whole stream, fed in chunks of state.range(0) bytes.
void BM_FrameStream(benchmark::State& state) {
  const QByteArray& bytes = stream();
  const qsizetype chunk = state.range(0);
  qint64 frames = 0;
  for (auto _ : state) {
    vemba::SseFrameParser parser;
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
      parser.feed(QByteArrayView(bytes).sliced(at, std::min(chunk, bytes.size() - at)),
                  [&frames](vemba::SseFrame&& frame) {
                    benchmark::DoNotOptimize(frame.data.data());
                    ++frames;
                  });
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
  state.counters["frames"] = benchmark::Counter(double(frames) / double(state.iterations()));
}
BENCHMARK(BM_FrameStream)->Arg(64)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

// One 10 MB frame arriving a byte at a time: linear, so well under a second.
void BM_OneLargeFrameByteByByte(benchmark::State& state) {
  const QByteArray frame = "data: " + QByteArray(10 * 1000 * 1000, 'x') + "\n\n";
  for (auto _ : state) {
    vemba::SseFrameParser parser;
    int frames = 0;
    for (qsizetype at = 0; at < frame.size(); ++at)
      parser.feed(QByteArrayView(frame).sliced(at, 1), [&frames](vemba::SseFrame&&) { ++frames; });
    if (frames != 1) state.SkipWithError("frame lost");
  }
  state.SetBytesProcessed(state.iterations() * frame.size());
}
BENCHMARK(BM_OneLargeFrameByteByByte)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
