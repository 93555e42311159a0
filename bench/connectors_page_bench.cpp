// The connectors page over the full catalogue, the server's apps for it and 40 accounts: from the
// route's screen being made to its first painted frame, and one search key from the edit to the
// painted frame. The window is shown on the offscreen platform at two device pixels a point.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <memory>

#include "app/app_fonts.h"
#include "core/container/container.h"
#include "core/design/app_theme.h"
#include "core/design/theme_animator.h"
#include "core/network/api_providers.h"
#include "core/platform/shared_preferences_provider.h"
#include "features/apps/domain/catalog.h"
#include "features/apps/presentation/apps_notifier.h"
#include "features/apps/presentation/apps_screen.h"
#include "support/fake_http_client.h"
#include "support/fixed_token_provider.h"
#include "support/run_task.h"
#include "widget_bench_main.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {
namespace {

using Reply = FakeHttpClient::Reply;

Json catalogueApps() {
  Json items = Json::array();
  int i = 0;
  for (const CatalogApp& entry : catalog()) {
    if (!entry.toolkit) continue;
    Json refs = Json::array();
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

// A container whose app list, waiting list and accounts are loaded, and a shown window to host the page.
struct Loaded {
  Loaded()
      : container({httpClientProvider.overrideWithValue(std::shared_ptr<HttpClient>(http)),
                   authTokenProvider.overrideWithValue(std::make_shared<FixedTokenProvider>()),
                   apiBaseUrlProvider.overrideWithValue(QStringLiteral("https://api.test")),
                   currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); })}) {
    http->on("GET", "/v1/apps", Reply::json(catalogueApps()));
    http->on("GET", "/v1/accounts", Reply::json(fortyAccounts()));
    keep.push_back(container.listen(appsProvider, [](const auto&) {}));
    keep.push_back(container.listen(appWaitlistProvider, [](const auto&) {}));
    keep.push_back(container.listen(accountsProvider, [](const auto&) {}));
    runTask(container.future(appsProvider));
    runTask(container.future(appWaitlistProvider));
    runTask(container.future(accountsProvider));
    container.attachTo(&window);
    window.resize(480, 900);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    new QVBoxLayout(&window);
    window.layout()->setContentsMargins(0, 0, 0, 0);
    window.show();
    QCoreApplication::processEvents();
  }
  // Lays out and paints the window once, as its next frame would.
  void frame() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window.repaint();
  }

  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  Container container;
  std::vector<Subscription> keep;
  QWidget window;
};

void BM_ConnectorsFirstFrame(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  Loaded loaded;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto* page = new AppsScreen(loaded.container, nullptr);
    loaded.window.layout()->addWidget(page);
    page->show();
    loaded.frame();
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    delete page;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_ConnectorsFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ConnectorsSearchKey(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  Loaded loaded;
  auto* page = new AppsScreen(loaded.container, nullptr);
  loaded.window.layout()->addWidget(page);
  page->show();
  loaded.frame();
  const QStringList keys{"g", "go", "goo", "goog", "googl", "google", "google ", "google c", "google", "", "s", "sp",
                         "spo", "", "zz", ""};
  int i = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    page->setSearch(keys[i++ % keys.size()]);
    const double searchMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const double layoutMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 - searchMs;
    loaded.window.repaint();
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    state.counters["search_ms"] = searchMs;
    state.counters["layout_ms"] = layoutMs;
  }
}
BENCHMARK(BM_ConnectorsSearchKey)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) { return vemba::runWidgetBenchmarks(argc, argv, true); }

