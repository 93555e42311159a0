// The calls page over 50 calls of every kind: from the route's screen being made to its first painted
// frame, beside the same page over no calls (what the header, search and button cost alone); and one
// search key from the edit to its painted frame, beside the rows made again for that key (what a page
// that rebuilt its list per key would pay). Offscreen at two device pixels a point, 430 × 900.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include "core/design/app_theme.h"
#include "core/design/theme_animator.h"
#include "core/widgets/search_pill.h"
#include "features/calls/data/forward_setup.h"
#include "features/calls/pages/calls_screen.h"
#include "features/calls/presentation/calls_notifier.h"
#include "support/calls_backend.h"
#include "page_bench_host.h"
#include "widget_bench_main.h"

namespace vemba {
namespace {

Json fiftyCalls(int count) {
  const char* statuses[] = {"completed", "no-answer", "failed", "busy", "in-progress"};
  Json items = Json::array();
  for (int i = 0; i < count; ++i) {
    const std::string status = statuses[i % 5];
    Json extra{{"callerName", "Caller number " + std::to_string(i)},
               {"to", "+91 98450 " + std::to_string(10000 + i)},
               {"status", status},
               {"direction", i % 2 ? "inbound" : "outbound"},
               {"startedAt", QDateTime(QDate(2025, 6, 11), QTime(9, 0)).addSecs(-3600 * i).toUTC().toString(Qt::ISODate).toStdString()}};
    if (status == "in-progress") extra["endedAt"] = nullptr;
    items.push_back(CallsBackend::call(QStringLiteral("k%1").arg(i), extra));
  }
  return Json{{"items", items}};
}

// The calls and the forwarding set-up loaded, the window shown.
struct Loaded : PageBenchHost {
  explicit Loaded(int calls) : PageBenchHost(430) {
    http->on("GET", "/v1/calls", FakeHttpClient::Reply::json(fiftyCalls(calls)));
    http->on("GET", "/v1/calls/inbound/number", FakeHttpClient::Reply::json(Json{{"phone", "+919876543210"}}));
    load(callsProvider);
    load(forwardSetupProvider);
    show();
  }
};

void firstFrame(benchmark::State& state, int calls) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  Loaded loaded(calls);
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto* page = loaded.host(new CallsScreen(loaded.container, nullptr));
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    delete page;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void BM_CallsFirstFrame(benchmark::State& state) { firstFrame(state, 50); }
BENCHMARK(BM_CallsFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CallsFirstFrameNoCalls(benchmark::State& state) { firstFrame(state, 0); }
BENCHMARK(BM_CallsFirstFrameNoCalls)->UseManualTime()->Unit(benchmark::kMillisecond);

const QStringList kKeys{"c", "ca", "cal", "call", "calle", "caller 1", "caller 12", "caller 1", "", "9", "98", "984",
                        "98450 1002", "", "zz", ""};

void BM_CallsSearchKey(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  Loaded loaded(50);
  auto* page = loaded.host(new CallsScreen(loaded.container, nullptr));
  int i = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    page->search()->field()->setText(kKeys[i++ % kKeys.size()]);
    page->setQuery(page->search()->field()->text());
    loaded.frame();
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
  }
}
BENCHMARK(BM_CallsSearchKey)->UseManualTime()->Unit(benchmark::kMillisecond);

// The peer: every key makes the 50 rows again (a new list of equal calls in the entry).
void BM_CallsRowsMadeAgain(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  Loaded loaded(50);
  loaded.host(new CallsScreen(loaded.container, nullptr));
  QList<PhoneCall> calls = *loaded.container.read(callsProvider).value();
  int i = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    calls[0].summary = QStringLiteral("turn %1").arg(i++);
    loaded.container.read(callsProvider.notifier())->upsert(calls[0]);
    QCoreApplication::processEvents();
    loaded.frame();
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_CallsRowsMadeAgain)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) { return vemba::runWidgetBenchmarks(argc, argv, true); }
