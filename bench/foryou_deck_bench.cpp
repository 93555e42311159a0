#include <benchmark/benchmark.h>

#include <QApplication>

#include "core/container/container.h"
#include "core/network/api_client.h"
#include "core/network/api_providers.h"
#include "core/network/json_dom.h"
#include "core/platform/shared_preferences_provider.h"
#include "features/auth/domain/auth_providers.h"
#include "features/foryou/presentation/foryou_notifier.h"
#include "support/fake_http_client.h"
#include "support/fixed_token_provider.h"
#include "support/foryou_deck_sample.h"
#include "support/in_memory_preference_store.h"
#include "support/run_task.h"

namespace {

using vemba::Json;

const Json& deckBody() { return vemba::fullForYouDeck(); }

// The reply's bytes to a deck: JSON decoding and the lenient reading of every card.
void BM_ReadDeckReply(benchmark::State& state) {
  const std::string bytes = deckBody().dump();
  for (auto _ : state) benchmark::DoNotOptimize(vemba::ForYouDeck::fromJson(Json::parse(bytes)));
  state.counters["reply_kb"] = static_cast<double>(bytes.size()) / 1024.0;
}
BENCHMARK(BM_ReadDeckReply)->Unit(benchmark::kMillisecond);

// The same through the decoding the API client does now.
void BM_ReadDeckReplyThroughDom(benchmark::State& state) {
  const std::string bytes = deckBody().dump();
  for (auto _ : state) benchmark::DoNotOptimize(vemba::ForYouDeck::fromJson(vemba::decodeJson(bytes)));
}
BENCHMARK(BM_ReadDeckReplyThroughDom)->Unit(benchmark::kMillisecond);

// The reply's bytes read straight from simdjson's document into the deck (what a refresh does now),
// paired with the road through the decoded Json above.
void BM_ReadDeckReplyFromText(benchmark::State& state) {
  const std::string bytes = deckBody().dump();
  for (auto _ : state) benchmark::DoNotOptimize(vemba::ForYouDeck::fromJsonText(bytes));
}
BENCHMARK(BM_ReadDeckReplyFromText)->Unit(benchmark::kMillisecond);

// The two halves of the above: the JSON decoding (which the API client does for every reply) and the
// lenient reading of the decoded body.
void BM_DecodeDeckReply(benchmark::State& state) {
  const std::string bytes = deckBody().dump();
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(bytes));
}
BENCHMARK(BM_DecodeDeckReply)->Unit(benchmark::kMillisecond);

// What the API client does for a UTF-8 reply: simdjson's document turned into the same value,
// paired with Json::parse above.
void BM_DecodeDeckReplyThroughDom(benchmark::State& state) {
  const std::string bytes = deckBody().dump();
  for (auto _ : state) benchmark::DoNotOptimize(vemba::parseJsonFast(bytes));
}
BENCHMARK(BM_DecodeDeckReplyThroughDom)->Unit(benchmark::kMillisecond);

// The decoding the API client did before (the body as UTF-16 text, back to UTF-8, then parsed) against
// parsing the reply's bytes as they came, paired in one run.
void BM_DecodeDeckReplyThroughText(benchmark::State& state) {
  const QByteArray bytes = QByteArray::fromStdString(deckBody().dump());
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(QString::fromUtf8(bytes).toUtf8().toStdString()));
}
BENCHMARK(BM_DecodeDeckReplyThroughText)->Unit(benchmark::kMillisecond);

void BM_DecodeDeckReplyFromBytes(benchmark::State& state) {
  vemba::HttpResponse response;
  response.status = 200;
  response.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
  response.body = QByteArray::fromStdString(deckBody().dump());
  for (auto _ : state) benchmark::DoNotOptimize(vemba::ApiClient::decodeReply(response));
}
BENCHMARK(BM_DecodeDeckReplyFromBytes)->Unit(benchmark::kMillisecond);

// Keeping the deck: the parsed body copied and written out again, against the reply's own text.
void BM_KeepDeckWrittenOut(benchmark::State& state) {
  auto store = std::make_shared<vemba::InMemoryPreferenceStore>();
  vemba::ForYouCache cache(store);
  const Json body = deckBody();
  for (auto _ : state) vemba::runTask(cache.write(QStringLiteral("u1"), body));
}
BENCHMARK(BM_KeepDeckWrittenOut)->Unit(benchmark::kMillisecond);

void BM_KeepDeckAsSent(benchmark::State& state) {
  auto store = std::make_shared<vemba::InMemoryPreferenceStore>();
  vemba::ForYouCache cache(store);
  const QByteArray bytes = QByteArray::fromStdString(deckBody().dump());
  for (auto _ : state) vemba::runTask(cache.writeText(QStringLiteral("u1"), bytes));
}
BENCHMARK(BM_KeepDeckAsSent)->Unit(benchmark::kMillisecond);

// Publishing a fresh deck equal to the one shown: the notifier compares them before anyone hears.
void BM_CompareEqualDecks(benchmark::State& state) {
  const vemba::ForYouDeck a = vemba::ForYouDeck::fromJson(deckBody());
  const vemba::ForYouDeck b = vemba::ForYouDeck::fromJson(deckBody());
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_CompareEqualDecks)->Unit(benchmark::kMillisecond);

void BM_ReadDecodedDeck(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vemba::ForYouDeck::fromJson(deckBody()));
}
BENCHMARK(BM_ReadDecodedDeck)->Unit(benchmark::kMillisecond);

// A refresh end to end: the reply over the HTTP seam, the copy kept in the store, the deck
// published to a listener.
void BM_RefreshAndPublish(benchmark::State& state) {
  auto http = std::make_shared<vemba::FakeHttpClient>();
  http->on("GET", "/v1/foryou", vemba::FakeHttpClient::Reply::json(deckBody()));
  auto store = std::make_shared<vemba::InMemoryPreferenceStore>();
  vemba::Container container(
      {vemba::httpClientProvider.overrideWithValue(std::shared_ptr<vemba::HttpClient>(http)),
       vemba::authTokenProvider.overrideWithValue(
           std::shared_ptr<vemba::AuthTokenProvider>(std::make_shared<vemba::FixedTokenProvider>())),
       vemba::apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
       vemba::sharedPreferencesProvider.overrideWithValue(std::shared_ptr<vemba::PreferenceStore>(store)),
       vemba::currentUidProvider.overrideWith([](vemba::Ref&) { return std::optional<QString>(QStringLiteral("u1")); })});
  int published = 0;
  auto sub = container.listen(vemba::forYouProvider, [&](const vemba::AsyncValue<vemba::ForYouDeck>&) { ++published; });
  vemba::runTask(container.future(vemba::forYouProvider));
  for (auto _ : state) vemba::runTask(container.read(vemba::forYouProvider.notifier())->refresh());
  state.counters["published"] = published;
}
BENCHMARK(BM_RefreshAndPublish)->Unit(benchmark::kMillisecond);

// The first frame's deck: the copy read back from the store (synchronously, during the build).
void BM_ReadKeptDeck(benchmark::State& state) {
  auto store = std::make_shared<vemba::InMemoryPreferenceStore>();
  vemba::ForYouCache cache(store);
  vemba::runTask(cache.write(QStringLiteral("u1"), deckBody()));
  for (auto _ : state) benchmark::DoNotOptimize(cache.read(QStringLiteral("u1")));
}
BENCHMARK(BM_ReadKeptDeck)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
