// Live-event frames decoded into what the thread applies: the envelope and a streamed piece's typed
// members. bench/event_decode_run runs it with its peer (bench/event_decode_peer.js, Node's JSON.parse
// over the same frames, written by --write-frames=PATH).

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cstring>

#include "live_event_frames.h"
#include "core/network/app_event.h"
#include "core/utils/json.h"
#include "core/utils/json_helpers.h"
#include "features/conversations/data/thread_event_decoder.h"

namespace vemba {
namespace {

const QList<QByteArray>& frames() { return liveEventFrames(); }

qint64 totalBytes() {
  qint64 bytes = 0;
  for (const QByteArray& f : frames()) bytes += f.size();
  return bytes;
}

// As the app decoded before: the frame into a JSON tree, the tree into an AppEvent (its data copied),
// the data read again by the thread's record reader.
void BM_DecodeThroughJsonTree(benchmark::State& state) {
  for (auto _ : state) {
    for (const QByteArray& f : frames()) {
      const Json tree = Json::parse(f.begin(), f.end());
      const Json& object = asJson(tree);
      const QString type = readString(object, "type");
      const std::optional<QString> id = readStringOrNull(object, "conversationId");
      benchmark::DoNotOptimize(readInt(object, "seq"));
      benchmark::DoNotOptimize(readStringOrNull(object, "at"));
      Json data = Json::object();
      if (auto it = object.find("data"); it != object.end() && it->is_object()) data = *it;
      ThreadEvent event(type, id, std::move(data));
      benchmark::DoNotOptimize(event.delta.delta.constData());
    }
  }
  state.SetBytesProcessed(state.iterations() * totalBytes());
}
BENCHMARK(BM_DecodeThroughJsonTree)->Unit(benchmark::kMillisecond);

// As the app decodes now: each frame parsed once, the envelope and the piece read straight into their
// typed values.
void BM_DecodeOnce(benchmark::State& state) {
  for (auto _ : state) {
    for (const QByteArray& f : frames()) {
      const ThreadEvent event = threadEventOf(AppEvent::decode(f));
      benchmark::DoNotOptimize(event.delta.delta.constData());
    }
  }
  state.SetBytesProcessed(state.iterations() * totalBytes());
}
BENCHMARK(BM_DecodeOnce)->Unit(benchmark::kMillisecond);

// The frames, one a line, for the peer.
bool writeFrames(const char* path) {
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  for (const QByteArray& f : frames()) {
    if (file.write(f) != f.size() || file.write("\n", 1) != 1) return false;
  }
  return true;
}

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) {
  constexpr const char* kWrite = "--write-frames=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kWrite, std::strlen(kWrite)) == 0)
      return vemba::writeFrames(argv[i] + std::strlen(kWrite)) ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
