// Live-event frames decoded into what the app applies: the envelope and a streamed piece's typed members
// (BM_Decode*), and the events read whole into their records (BM_Records*). bench/event_decode_run runs it
// with its peer (bench/event_decode_peer.js, Node's JSON.parse over the same frames, written by
// --write-frames=PATH and --write-record-frames=PATH).

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cstring>

#include "live_event_frames.h"
#include "core/network/app_event.h"
#include "core/utils/json.h"
#include "core/utils/json_helpers.h"
#include "features/browser/domain/browser_frame.h"
#include "features/calls/domain/phone_call.h"
#include "features/conversations/data/thread_event_decoder.h"
#include "features/tasks/data/task_event_readers.h"
#include "features/workspace/domain/workspace_task.h"

namespace vemba {
namespace {

const QList<QByteArray>& frames() { return liveEventFrames(); }

qint64 totalBytes(const QList<QByteArray>& list = frames()) {
  qint64 bytes = 0;
  for (const QByteArray& f : list) bytes += f.size();
  return bytes;
}

// As the app read an event's envelope before: the frame into a JSON tree, its data copied out.
struct TreeEnvelope {
  QString type;
  std::optional<QString> conversationId;
  Json data = Json::object();
};
TreeEnvelope envelopeThroughTree(const QByteArray& f) {
  const Json tree = Json::parse(f.begin(), f.end());
  const Json& object = asJson(tree);
  TreeEnvelope e{readString(object, "type"), readStringOrNull(object, "conversationId")};
  benchmark::DoNotOptimize(readInt(object, "seq"));
  benchmark::DoNotOptimize(readStringOrNull(object, "at"));
  if (auto it = object.find("data"); it != object.end() && it->is_object()) e.data = *it;
  return e;
}

// As the app decoded before: the frame into a JSON tree, the tree into an AppEvent (its data copied),
// the data read again by the thread's record reader.
void BM_DecodeThroughJsonTree(benchmark::State& state) {
  for (auto _ : state) {
    for (const QByteArray& f : frames()) {
      TreeEnvelope e = envelopeThroughTree(f);
      ThreadEvent event(e.type, e.conversationId, std::move(e.data));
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

// What a record's reader gives, kept from being optimised away.
template <class Record>
void keep(const Record& record) {
  benchmark::DoNotOptimize(&record);
}

// The records' events as the app read them before: the frame into a JSON tree, each record from its tree.
void BM_RecordsThroughJsonTree(benchmark::State& state) {
  for (auto _ : state) {
    for (const QByteArray& f : liveRecordFrames()) {
      const TreeEnvelope e = envelopeThroughTree(f);
      const QString& type = e.type;
      const std::optional<QString>& id = e.conversationId;
      const Json& data = e.data;
      const Json& task = data.contains("task") ? data["task"] : data;
      const Json& step = data.contains("step") ? data["step"] : data;
      if (type.startsWith(QLatin1String("message.")) || type == QLatin1String("conversation.updated"))
        keep(ThreadEvent(type, id, data));
      else if (type == QLatin1String("task.updated"))
        keep(BrowserTask::fromJson(task));
      else if (type == QLatin1String("task.step"))
        keep(TaskStep::fromJson(step));
      else if (type == QLatin1String("browser.frame"))
        keep(BrowserFrame::fromJson(data));
      else if (type == QLatin1String("workspace.updated"))
        keep(WorkspaceTask::fromJson(task));
      else if (type == QLatin1String("workspace.step"))
        keep(WorkspaceStep::fromJson(step));
      else if (type == QLatin1String("call.updated"))
        keep(PhoneCall::fromJson(data));
    }
  }
  state.SetBytesProcessed(state.iterations() * totalBytes(liveRecordFrames()));
}
BENCHMARK(BM_RecordsThroughJsonTree)->Unit(benchmark::kMillisecond);

// As the app reads them now: each frame parsed once, each record read from the frame's document.
void BM_RecordsDecodeOnce(benchmark::State& state) {
  for (auto _ : state) {
    for (const QByteArray& f : liveRecordFrames()) {
      const AppEvent event = AppEvent::decode(f);
      const QString& type = event.type;
      if (type.startsWith(QLatin1String("message.")) || type == QLatin1String("conversation.updated"))
        keep(threadEventOf(event));
      else if (type == QLatin1String("task.updated"))
        keep(readBrowserTask(event.data.object("task")));
      else if (type == QLatin1String("task.step"))
        keep(readTaskStep(event.data.object("step")));
      else if (type == QLatin1String("browser.frame"))
        keep(BrowserFrame::fromEvent(event.data));
      else if (type == QLatin1String("workspace.updated"))
        keep(WorkspaceTask::fromEvent(event.data.object("task")));
      else if (type == QLatin1String("workspace.step"))
        keep(WorkspaceStep::fromEvent(event.data.object("step")));
      else if (type == QLatin1String("call.updated"))
        keep(PhoneCall::fromEvent(event.data));
    }
  }
  state.SetBytesProcessed(state.iterations() * totalBytes(liveRecordFrames()));
}
BENCHMARK(BM_RecordsDecodeOnce)->Unit(benchmark::kMillisecond);

// The frames, one a line, for the peer.
bool writeFrames(const char* path, const QList<QByteArray>& list) {
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  for (const QByteArray& f : list) {
    if (file.write(f) != f.size() || file.write("\n", 1) != 1) return false;
  }
  return true;
}

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) {
  constexpr const char* kWrite = "--write-frames=";
  constexpr const char* kWriteRecords = "--write-record-frames=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kWrite, std::strlen(kWrite)) == 0)
      return vemba::writeFrames(argv[i] + std::strlen(kWrite), vemba::liveEventFrames()) ? 0 : 1;
    if (std::strncmp(argv[i], kWriteRecords, std::strlen(kWriteRecords)) == 0)
      return vemba::writeFrames(argv[i] + std::strlen(kWriteRecords), vemba::liveRecordFrames()) ? 0 : 1;
  }
  // The frames are made before anything is measured.
  vemba::liveEventFrames();
  vemba::liveRecordFrames();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
