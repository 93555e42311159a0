// For You views: one home card of each kind laid out at three widths (the fitting layouts lay their
// children out several times; the budget search's passes are counted), and the home stack of 30 cards
// turned by itself and dragged, frame by frame on virtual time, with each frame's time recorded.

#include <QApplication>
#include <QLayout>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "app/app_fonts.h"
#include "core/utils/json.h"
#include "features/foryou/presentation/cards/foryou_channel_card.h"
#include "features/foryou/presentation/cards/home_foryou_card.h"
#include "features/foryou/presentation/fit/fit_layouts.h"
#include "features/foryou/presentation/home/home_foryou_stack.h"
#include "support/fake_clock.h"
#include "widget_bench_main.h"

namespace vemba {
namespace {

using namespace std::chrono_literals;

Json benchCard(int kind, int n) {
  const std::string id = "c" + std::to_string(n);
  switch (kind) {
    case 0:  // tracker
      return Json{{"id", id}, {"title", "Your flight to Lisbon is on track"}, {"chips", Json::array({"TAP 1234"})},
                  {"actions", Json::array({{{"id", "a"}, {"label", "Open booking"}}, {{"id", "b"}, {"label", "Later"}}})},
                  {"tracker", {{"progress", {{"done", 2}, {"total", 4}}}, {"now", {{"text", "Check-in opens tomorrow."}}},
                               {"homeSteps", 3},
                               {"steps", Json::array({{{"id", "1"}, {"title", "Booked"}, {"line", "On Monday"}},
                                                      {{"id", "2"}, {"title", "Seat"}, {"line", "Window, row 14"}},
                                                      {{"id", "3"}, {"title", "Check in"}, {"tag", "09:40"}}})}}}};
    case 1: {  // digest rows
      Json rows = Json::array();
      for (int i = 0; i < 8; ++i)
        rows.push_back({{"icon", "bill"}, {"title", "Row " + std::to_string(i) + " with a title"}, {"detail", "A detail line that says more"}});
      return Json{{"id", id}, {"title", "Mails worth a look"}, {"kind", "daily_digest"}, {"rows", rows}};
    }
    case 2: {  // messages sharing a line budget
      Json rows = Json::array();
      for (int i = 0; i < 5; ++i)
        rows.push_back({{"icon", "chat"}, {"title", "Chat " + std::to_string(i)},
                        {"detail", "3 unread · first message of the chat\nsecond message, a longer one that wraps over the line\nthird"}});
      return Json{{"id", id}, {"title", "WhatsApp while you were away"}, {"kind", "wa_summary"}, {"rows", rows}};
    }
    case 3:  // text
      return Json{{"id", id}, {"title", "Book the table for Anna's birthday"},
                  {"body", std::string(600, 'a').replace(0, 600, "They take bookings two weeks ahead and Saturdays go fast. "
                                                                 "They take bookings two weeks ahead and Saturdays go fast. "
                                                                 "They take bookings two weeks ahead and Saturdays go fast.")},
                  {"actions", Json::array({{{"id", "a"}, {"label", "Book it"}}})}};
    default:  // connect, fitted
      return Json{{"id", id}, {"title", "Let me keep up with your chats"}, {"kind", "whatsapp_connect"},
                  {"chips", Json::array({"Read only", "Off any time"})}, {"body", "I read along."},
                  {"rows", Json::array({{{"icon", "chat"}, {"title", "Anna"}, {"detail", "Dinner at 8"}},
                                        {{"icon", "group"}, {"title", "Crew"}, {"detail", "Sunday 10:00"}}})},
                  {"actions", Json::array({{{"id", "connect"}, {"label", "Connect"}, {"style", "primary"}}})}};
  }
}

QWidget* benchView(int kind, int n) {
  const ForYouCard card = *ForYouCard::tryParse(benchCard(kind, n));
  if (kind == 4) return new ForYouChannelCard(card, false, true);
  return new HomeForYouCard(card, std::nullopt, std::nullopt, false);
}

void settle() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// One layout of a card at a width: the card is resized there (and back to a neighbouring width, so
// every pass lays out afresh) and everything the resize asks for runs.
void BM_HomeCardLayout(benchmark::State& state) {
  const int kind = int(state.range(0));
  const int width = int(state.range(1));
  QWidget window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.resize(width + 40, 480);
  QWidget* card = benchView(kind, 0);
  card->setParent(&window);
  card->setGeometry(20, 20, width, 440);
  window.show();
  settle();
  int flip = 0;
  for (auto _ : state) {
    card->resize(width + (flip ^= 1), 440);
    settle();
  }
  int passes = 0;
  if (auto* budget = card->findChild<ForYouFitBudget*>()) passes = budget->lastSearch().passes;
  state.counters["budget_passes"] = passes;
}
BENCHMARK(BM_HomeCardLayout)
    ->ArgNames({"kind", "width"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {320, 380, 440}})
    ->Unit(benchmark::kMillisecond);

double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

// The stack of 30 cards turning by itself through all of them and then dragged back frame by frame:
// each frame runs what is due on the clock and paints the window.
void BM_HomeStackTurnAndDrag(benchmark::State& state) {
  FakeClock clock;
  QWidget window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.resize(420, 520);
  auto* stack = new HomeForYouStack(&window);
  stack->setGeometry(20, 20, 380, 440 + kHomeStackPeek);
  stack->setCards(30, [](int i, QWidget*) { return benchView(i % 5, i); });
  window.show();
  settle();
  std::vector<double> wall;
  std::vector<double> cpu;
  auto frame = [&](auto&& step) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuMs();
    step();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    cpu.push_back(threadCpuMs() - cpuStart);
  };
  for (auto _ : state) {
    // Turning by itself: 29 turns of 550 ms after 5 s each, 16 ms frames while it moves.
    for (int turn = 0; turn < 29; ++turn) {
      clock.advance(5000ms);
      for (int t = 0; t < 36; ++t) frame([&] { clock.advance(16ms); });
    }
    // Dragged up card by card from the last one, 40 px a frame.
    QWidget* front = stack->frontCard();
    QPointF at(190, 200);
    QMouseEvent press(QEvent::MouseButtonPress, at, front->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(front, &press);
    for (int f = 0; f < 200; ++f) {
      at.ry() += 40;
      frame([&] {
        QMouseEvent move(QEvent::MouseMove, at, front->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(front, &move);
      });
    }
    QMouseEvent release(QEvent::MouseButtonRelease, at, front->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(front, &release);
    for (int t = 0; t < 20; ++t) frame([&] { clock.advance(16ms); });
  }
  state.counters["frames"] = double(wall.size());
  state.counters["worst_frame_ms"] = quantile(wall, 1.0);
  state.counters["p99_frame_ms"] = quantile(wall, 0.99);
  state.counters["p50_frame_ms"] = quantile(wall, 0.5);
  state.counters["cpu_worst_frame_ms"] = quantile(cpu, 1.0);
  state.counters["cpu_p99_frame_ms"] = quantile(cpu, 0.99);
  state.counters["frames_over_16ms"] = double(std::count_if(wall.begin(), wall.end(), [](double t) { return t > 16; }));
  state.counters["cpu_frames_over_16ms"] = double(std::count_if(cpu.begin(), cpu.end(), [](double t) { return t > 16; }));
}
BENCHMARK(BM_HomeStackTurnAndDrag)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) { return vemba::runWidgetBenchmarks(argc, argv, true); }

