// Home: the new-chat view from nothing to its first painted frame, with a kept deck of 30 cards and 12
// pills against the same view with nothing to show (the work the richer home adds to a signed-in start),
// the two measured in turn within each iteration; and one frame of the suggestion carousel's drift.

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>

#include "core/widgets/drifting_row.h"
#include "features/home/presentation/home_idle_view.h"
#include "features/home/presentation/home_suggestions.h"
#include "features/home/presentation/new_chat_view.h"
#include "support/fake_clock.h"
#include "support/home_services.h"
#include "widget_bench_main.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

Json benchDeck() {
  Json cards = Json::array();
  for (int i = 0; i < 30; ++i)
    cards.push_back(test::HomeServices::card(("c" + std::to_string(i)).c_str(),
                                             {{"title", "Card number " + std::to_string(i) + " worth a look"},
                                              {"actions", Json::array({{{"id", "a"}, {"label", "Open"}}})}}));
  Json pills = Json::array();
  for (int i = 0; i < 12; ++i)
    pills.push_back({{"id", "p" + std::to_string(i)}, {"label", "Suggestion " + std::to_string(i)}, {"icon", "calendar"},
                     {"action", {{"type", "chat"}, {"text", "Do thing " + std::to_string(i)}}}});
  return Json{{"cards", cards}, {"pills", pills}};
}

// One home from construction to a rendered frame; the deck is kept on this machine, as after an earlier run.
double homeToFirstFrame(FakeClock& clock, bool withDeck) {
  test::HomeServices services;
  services.apps = Json::array({test::HomeServices::app("gmail", true)});
  if (withDeck) {
    services.deck = benchDeck();
    services.keepDeck(services.deck);
  }
  services.script();
  QWidget window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.resize(430, 860);
  QImage frame(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
  frame.setDevicePixelRatio(2);
  const double start = cpuMs();
  Container container(services.overrides());
  container.attachTo(&window);
  auto* view = new NewChatView(container, nullptr, &window);
  view->resize(window.size());
  window.show();
  clock.flush();
  QCoreApplication::sendPostedEvents();
  window.render(&frame);
  const double spent = cpuMs() - start;
  benchmark::DoNotOptimize(frame.constBits());
  return spent;
}

void BM_HomeFirstFrame(benchmark::State& state) {
  FakeClock clock;
  double rich = 0;
  double empty = 0;
  for (auto _ : state) {
    rich += homeToFirstFrame(clock, true);
    empty += homeToFirstFrame(clock, false);
  }
  const double n = double(state.iterations());
  state.counters["deck_cpu_ms"] = rich / n;
  state.counters["empty_cpu_ms"] = empty / n;
  state.counters["ratio"] = rich / empty;
}
BENCHMARK(BM_HomeFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

// The suggestions row of home with the bench deck's twelve pills, shown off screen.
struct CarouselScene {
  CarouselScene() {
    services.apps = Json::array({test::HomeServices::app("gmail", true)});
    services.deck = benchDeck();
    services.script();
    container = std::make_unique<Container>(services.overrides());
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(430, 60);
    container->attachTo(&window);
    row = new HomeSuggestions(*container, nullptr, {}, &window);
    row->setGeometry(0, 0, 430, 48);
    window.show();
    clock.advance(200ms);
  }

  // Frames of the drift: the row moved on by 16 ms of its clock, then `painted` drawn at 2x.
  static void frames(benchmark::State& state, DriftingRow* drifting, QWidget* painted) {
    QImage frame(QSize(430, 48) * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    Duration elapsed{0};
    for (auto _ : state) {
      elapsed += 16ms;
      drifting->tick(elapsed);
      painted->render(&frame);
      benchmark::DoNotOptimize(frame.constBits());
    }
  }

  FakeClock clock;
  test::HomeServices services;
  std::unique_ptr<Container> container;
  QWidget window;
  HomeSuggestions* row = nullptr;
};

// One frame of the carousel: the drift step and the whole row (Discover, the fades, the chips) painted again.
void BM_CarouselDriftFrame(benchmark::State& state) {
  CarouselScene scene;
  CarouselScene::frames(state, scene.row->carousel(), scene.row);
  state.counters["drifting"] = scene.row->carousel()->drifting() ? 1 : 0;
}
BENCHMARK(BM_CarouselDriftFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The drifting row of the same twelve pills alone, its chips painting themselves every frame (0) against
// the row drawing its picture of them (1), the two in one run.
void BM_CarouselRowFrame(benchmark::State& state) {
  CarouselScene scene;
  scene.row->hide();
  const QList<HomeSuggestion> pills = scene.row->suggestions();
  DriftingRow::Options options;
  options.leadIn = 8;
  options.pictured = state.range(0) != 0;
  auto* drifting = new DriftingRow(
      int(pills.size()), [pills](int i, bool, QWidget* parent) { return new HomeSuggestionChip(pills.at(i), parent); },
      options, &scene.window);
  drifting->setGeometry(0, 0, 430, 48);
  drifting->show();
  scene.clock.advance(200ms);
  CarouselScene::frames(state, drifting, drifting);
  state.counters["pills"] = double(pills.size());
}
BENCHMARK(BM_CarouselRowFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) { return vemba::runWidgetBenchmarks(argc, argv, true); }
