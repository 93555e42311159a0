#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QRandomGenerator>

#include "core/network/sse_frame_parser.h"

namespace {

// 200,000 live-event frames of 150-400 bytes of JSON each (about 45 MB), with a few non-ASCII
// characters, as the server sends them.
const QByteArray& stream() {
  static const QByteArray bytes = [] {
    QRandomGenerator random(7);
    QByteArray out;
    out.reserve(48 * 1024 * 1024);
    const QByteArray words =
        "Booked the table for seven \xE2\x80\x94 caf\xC3\xA9 near the station, confirmed by mail. ";
    for (int seq = 1; seq <= 200000; ++seq) {
      QByteArray frame =
          R"({"seq":)" + QByteArray::number(seq) +
          R"(,"type":"message.delta","conversationId":"conv_01HZX3K9","at":"2025-06-11T10:00:00.000Z","data":{"messageId":"msg_)" +
          QByteArray::number(seq % 977) + R"(","delta":")";
      const int target = 150 + int(random.bounded(251));
      while (frame.size() + 3 < target)
        frame += words.left(std::min<qsizetype>(words.size(), target - frame.size() - 3));
      // Never end on a cut character.
      while (!QByteArrayView(frame).isValidUtf8()) frame.chop(1);
      frame += "\"}}";
      out += "id: " + QByteArray::number(seq) + "\ndata: " + frame + "\n\n";
    }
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
