// The conversations and intents pages with 5,000 conversations in a 480 x 800 window: the time to
// open a page (screen built, list filled, rows near the viewport built and measured, first frame
// painted), the time of one scroll frame (a step of the list, rows coming into view reused and
// filled, the viewport painted), and the time of one search keystroke on the intents page.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>

#include <memory>

#include "app/app_fonts.h"
#include "core/async/scheduler.h"
#include "core/container/container.h"
#include "core/design/app_theme.h"
#include "core/design/theme_animator.h"
#include "core/ui/virtual_list.h"
#include "core/utils/json_helpers.h"
#include "core/widgets/search_pill.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/conversations/presentation/conversations_screen.h"
#include "features/conversations/presentation/intents_screen.h"
#include "widget_bench_main.h"

namespace vemba {
namespace {

constexpr int kConversations = 5000;

QList<Conversation> sample() {
  static const QList<Conversation> all = [] {
    const char* titles[] = {"Japan trip in April", "Electricity bill",     "",
                            "Morning briefing",    "Dad's 75th birthday",  "Dentist appointment",
                            "Weekly groceries",    "Car insurance renewal"};
    const char* lasts[] = {"I found three ryokan in Kyoto under your budget. Which one should I hold for you?",
                           "Your bill for March is ready.",
                           "Sure, here's a **short list** of gift ideas for Ana.",
                           "Sunny, 21°. Two meetings today.",
                           "The restaurant confirmed the private room for 14 guests.",
                           "Booked for Tuesday at 9:00.",
                           "",
                           "Three quotes are in; the cheapest is 12% below last year."};
    const char* statuses[] = {"waiting", "working", "idle", "idle", "idle", "idle", "idle", "idle"};
    const char* categories[] = {"travel", "bills", "", "schedule", "celebration", "health", "groceries", "finance"};
    const QDateTime start(QDate(2025, 6, 11), QTime(8, 0), Qt::UTC);
    QList<Conversation> list;
    list.reserve(kConversations);
    for (int i = 0; i < kConversations; ++i) {
      const int k = i % 8;
      Json c{{"id", QStringLiteral("c%1").arg(i).toStdString()},
             {"title", titles[k]},
             {"status", statuses[k]},
             {"kind", k == 3 ? "routine" : "chat"},
             {"lastMessage", lasts[k]},
             {"category", categories[k]},
             {"needsYou", k == 0 ? 2 : 0},
             {"updatedAt", iso(start.addSecs(-60 * i)).toStdString()}};
      if (k == 1) c["activity"] = "Paying through your saved card";
      list.append(Conversation::fromJson(c));
    }
    return list;
  }();
  return all;
}

// The list as a loaded value, without a network.
class LoadedConversations : public ConversationsNotifier {
public:
  QCoro::Task<QList<Conversation>> build() override { co_return sample(); }
};

void settle() {
  for (int i = 0; i < 3; ++i) {
    Scheduler::drain();
    QCoreApplication::sendPostedEvents();
  }
}

struct Page {
  explicit Page(bool intents)
      : container({conversationsProvider.overrideWith([] { return std::make_shared<LoadedConversations>(); })}) {
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(480, 800);
    container.attachTo(&window);
    // Loaded before the page opens, as when the user comes back to the list.
    subscription = container.listen(conversationsProvider, [](const AsyncValue<QList<Conversation>>&) {});
    settle();
    if (intents) {
      intentsPage = new IntentsScreen(container, nullptr, &window);
      screen = intentsPage;
      list = intentsPage->list();
    } else {
      auto* page = new ConversationsScreen(container, nullptr, &window);
      screen = page;
      list = page->list();
    }
    screen->setGeometry(window.rect());
    window.show();
    settle();
  }
  QWidget window;
  Container container;
  Subscription subscription;
  QWidget* screen = nullptr;
  IntentsScreen* intentsPage = nullptr;
  VirtualList* list = nullptr;
};

QImage frame() {
  QImage image(QSize(480, 800) * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  return image;
}

void BM_OpenPage(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  const bool intents = state.range(0) == 1;
  QImage image = frame();
  sample();
  for (auto _ : state) {
    auto page = std::make_unique<Page>(intents);
    page->window.render(&image);
    benchmark::DoNotOptimize(image.constBits());
    state.PauseTiming();
    state.counters["rows"] = page->list->rowCount();
    state.counters["live_rows"] = page->list->liveRowCount();
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenPage)->ArgName("intents")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One frame of scrolling: the list moves by `px` and the window is painted.
void BM_ScrollFrame(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  Page page(state.range(0) == 1);
  QImage image = frame();
  QScrollBar* bar = page.list->verticalScrollBar();
  const int middle = bar->maximum() / 2;
  bar->setValue(middle);
  settle();
  const int step = static_cast<int>(state.range(1));
  int direction = 1;
  int value = middle;
  for (auto _ : state) {
    // Back and forth over a few thousand pixels, so rows keep coming into view in both directions.
    if (value > middle + 6000 || value < middle - 6000) direction = -direction;
    value += direction * step;
    bar->setValue(value);
    QCoreApplication::sendPostedEvents();
    page.window.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["live_rows"] = page.list->liveRowCount();
}
BENCHMARK(BM_ScrollFrame)
    ->ArgNames({"intents", "px"})
    ->Args({0, 40})
    ->Args({0, 120})
    ->Args({0, 800})
    ->Args({1, 40})
    ->Args({1, 120})
    ->Args({1, 800})
    ->Unit(benchmark::kMillisecond);

// One keystroke in the intents search: the 5,000 conversations matched again, the list refilled
// and the window painted.
void BM_SearchKeystroke(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  Page page(true);
  QImage image = frame();
  QLineEdit* field = page.intentsPage->search()->field();
  const QString queries[] = {QStringLiteral("t"), QStringLiteral("tr"), QStringLiteral("tri"), QStringLiteral("trip"),
                             QString()};
  int i = 0;
  for (auto _ : state) {
    field->setText(queries[i++ % 5]);
    emit field->textEdited(field->text());
    QCoreApplication::sendPostedEvents();
    page.window.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) { return vemba::runWidgetBenchmarks(argc, argv, false); }

