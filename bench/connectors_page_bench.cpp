// The connectors page over the full catalogue, the server's apps for it and 40 accounts: from the
// route's screen being made to its first painted frame, and one search key from the edit to the
// painted frame. The window is shown on the offscreen platform at two device pixels a point.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include "app/app_fonts.h"
#include "core/design/app_theme.h"
#include "core/design/theme_animator.h"
#include "core/platform/shared_preferences_provider.h"
#include "features/apps/domain/catalog.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/apps/presentation/apps_screen.h"
#include "page_bench_host.h"
#include "widget_bench_main.h"

namespace vemba {
namespace {

// Connected alternates over the entries kept: i moves on only after the toolkit check, so a
// skipped entry does not shift the pattern and the kept ones run true, false, true.
Json catalogueApps() {
  Json items = Json::array();
  int i = 0;
  for (const CatalogApp& entry : catalog()) {
    if (!entry.toolkit) continue;
    Json refs = Json::array();
    // The ids a0 to a39 and their addresses are the same ones fortyAccounts() makes, so the two
    // replies agree; change both together.
    if (*entry.toolkit == "gmail")
      for (int a = 0; a < 40; ++a) refs.push_back({{"id", "a" + std::to_string(a)}, {"address", "user" + std::to_string(a) + "@example.com"}});
    items.push_back({{"slug", entry.toolkit->toStdString()}, {"name", entry.name.toStdString()}, {"connected", i++ % 2 == 0},
                     {"accounts", refs}});
  }
  for (int extra = 0; extra < 6; ++extra)
    items.push_back({{"slug", "extra" + std::to_string(extra)}, {"name", "Extra app " + std::to_string(extra)}, {"connected", true}});
  return Json{{"items", items}, {"waitlisted", {"whoop"}}};
}

Json fortyAccounts() {
  Json items = Json::array();
  for (int a = 0; a < 40; ++a)
    items.push_back({{"id", "a" + std::to_string(a)}, {"provider", "google"}, {"address", "user" + std::to_string(a) + "@example.com"},
                     {"apps", {"gmail", "googlecalendar"}}});
  return Json{{"items", items}};
}

// The app list, the waiting list and the accounts loaded, the window shown.
struct Loaded : PageBenchHost {
  // Both replies are registered before the first load, which needs them; the data is in place
  // before a timer starts.
  Loaded() : PageBenchHost(480) {
    http->on("GET", "/v1/apps", FakeHttpClient::Reply::json(catalogueApps()));
    http->on("GET", "/v1/accounts", FakeHttpClient::Reply::json(fortyAccounts()));
    load(appsProvider);
    load(appWaitlistProvider);
    load(accountsProvider);
    show();
  }
};

// The timer is read as soon as host() returns, so deleting the page stays out of the figure.
// Loaded is made once, and no iteration pays for loading.
void BM_ConnectorsFirstFrame(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  Loaded loaded;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto* page = loaded.host(new AppsScreen(loaded.container, nullptr));
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    delete page;
    // No event loop runs between iterations, so objects left to deleteLater() are freed here;
    // otherwise they would pile up and weigh on later rounds.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_ConnectorsFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// One page serves the whole run, so a key's cost includes moving from the results of the key
// before it.
void BM_ConnectorsSearchKey(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  Loaded loaded;
  auto* page = loaded.host(new AppsScreen(loaded.container, nullptr));
  const QStringList keys{"g", "go", "goo", "goog", "googl", "google", "google ", "google c", "google", "", "s", "sp",
                         "spo", "", "zz", ""};
  int i = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    page->setSearch(keys[i++ % keys.size()]);
    const double searchMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // Delivers the posted layout requests now, so that layout gets its own figure and is done
    // before the painting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const double layoutMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 - searchMs;
    // repaint() paints at once, while update() would only post a request and leave the painting
    // outside the timer.
    loaded.window.repaint();
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    // Both counters are overwritten on each pass, so the report shows the split for the last key
    // run, not an average; the iteration time covers search, layout and painting together.
    state.counters["search_ms"] = searchMs;
    state.counters["layout_ms"] = layoutMs;
  }
}
BENCHMARK(BM_ConnectorsSearchKey)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) { return vemba::runWidgetBenchmarks(argc, argv, true); }

