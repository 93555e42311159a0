/*
 * Times the JSON record readers on one small message, and the date-time parser and formatter on
 * one fixed value each. The inputs are built outside the timed loops, so a figure covers the
 * helper calls and the freeing of their results.
 */
#include <benchmark/benchmark.h>

#include "core/utils/json_helpers.h"

namespace {

// Parsed once, during static initialisation, so no benchmark pays for the parse. The null title
// gives readStringOrNull a key that is present without a string.
const vemba::Json kMessage = vemba::Json::parse(R"({
  "id": "msg_01HZX3", "conversationId": "conv_42", "role": "assistant", "text": "Booked for 7pm.",
  "title": null, "clientId": "c-17", "seq": 1234, "pinned": false,
  "createdAt": "2025-06-11T10:00:00.123456Z", "tags": ["a", "b", "c"]
})");

// One record read field by field, as a record reader does.
void BM_ReadRecord(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(vemba::readString(kMessage, "id"));
    benchmark::DoNotOptimize(vemba::readString(kMessage, "text"));
    benchmark::DoNotOptimize(vemba::readStringOrNull(kMessage, "title"));
    benchmark::DoNotOptimize(vemba::readInt(kMessage, "seq"));
    benchmark::DoNotOptimize(vemba::readBool(kMessage, "pinned"));
    benchmark::DoNotOptimize(vemba::readStringListOrNull(kMessage, "tags"));
    benchmark::DoNotOptimize(vemba::readDate(kMessage, "createdAt"));
  }
}
BENCHMARK(BM_ReadRecord);

void BM_ParseIsoDateTime(benchmark::State& state) {
  const QString text = QStringLiteral("2025-06-11T10:00:00.123456+02:00");
  for (auto _ : state) benchmark::DoNotOptimize(vemba::parseIsoDateTime(text));
}
BENCHMARK(BM_ParseIsoDateTime);

void BM_Iso(benchmark::State& state) {
  // This count of milliseconds is 2025-06-11T10:00:00.123 in UTC.
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(1749636000123, Qt::UTC);
  for (auto _ : state) benchmark::DoNotOptimize(vemba::iso(t));
}
BENCHMARK(BM_Iso);

}  // namespace

BENCHMARK_MAIN();
