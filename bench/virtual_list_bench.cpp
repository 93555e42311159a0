// A thread-like list of 10,000 message rows of mixed height (an avatar and wrapped, selectable text
// of one to eight lines) in a 480 x 800 virtual list: the time to open it (keys set, rows near the
// viewport built and measured, first frame painted) and the time of one scroll step (120 px, the
// rows coming into view built or reused and measured, the viewport painted).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QScrollBar>

#include "app/app_fonts.h"
#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/design/theme_animator.h"
#include "core/ui/virtual_list.h"
#include "core/widgets/initial_avatar.h"
#include "core/widgets/widget_paint.h"
#include "widget_bench_main.h"

namespace vemba {
namespace {

constexpr int rowCount = 10000;

class MessageRow : public QWidget {
public:
  explicit MessageRow(QWidget* parent) : QWidget(parent), text_(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(10);
    avatar_ = new InitialAvatar(QStringLiteral("Ada"), 32, std::nullopt, std::nullopt, this);
    layout->addWidget(avatar_, 0, Qt::AlignTop);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setFont(dmSans(15));
    layout->addWidget(text_, 1);
  }
  void show(const QString& text) { text_->setText(text); }

private:
  InitialAvatar* avatar_;
  QLabel* text_;
};

const QStringList& messages() {
  static const QStringList all = [] {
    const QString word = QStringLiteral("lorem ipsum dolor sit amet consectetur ");
    QStringList list;
    list.reserve(rowCount);
    for (int i = 0; i < rowCount; ++i) list.append(QStringLiteral("%1: ").arg(i) + word.repeated(1 + (i * 7) % 20));
    return list;
  }();
  return all;
}

QStringList keys() {
  QStringList list;
  list.reserve(rowCount);
  for (int i = 0; i < rowCount; ++i) list.append(QStringLiteral("m%1").arg(i));
  return list;
}

std::unique_ptr<VirtualList> openList(const QStringList& ids, bool reversed) {
  auto list = std::make_unique<VirtualList>();
  list->setAttribute(Qt::WA_DontShowOnScreen);
  list->resize(480, 800);
  list->setReversed(reversed);
  list->setEstimatedRowHeight(60);
  list->setRows([](int, QWidget* parent) { return new MessageRow(parent); },
                [](QWidget* row, int index) { static_cast<MessageRow*>(row)->show(messages()[index]); });
  list->show();
  list->setKeys(ids);
  return list;
}

QImage frame() {
  QImage image(QSize(480, 800) * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  return image;
}

void BM_OpenTenThousandRows(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  const QStringList ids = keys();
  QImage image = frame();
  for (auto _ : state) {
    auto list = openList(ids, state.range(0) == 1);
    QCoreApplication::sendPostedEvents();
    list->viewport()->render(&image);
    benchmark::DoNotOptimize(image.constBits());
    state.PauseTiming();
    state.counters["live_rows"] = list->liveRowCount();
    list.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenTenThousandRows)->ArgName("reversed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ScrollStep(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  auto list = openList(keys(), false);
  QImage image = frame();
  QScrollBar* bar = list->verticalScrollBar();
  bar->setValue(bar->maximum() / 2);
  QCoreApplication::sendPostedEvents();
  list->viewport()->render(&image);
  const int step = static_cast<int>(state.range(0));
  int direction = 1;
  int value = bar->value();
  for (auto _ : state) {
    // Back and forth over a few thousand pixels, so rows keep coming into view in both directions.
    if (value > bar->maximum() / 2 + 4000 || value < bar->maximum() / 2 - 4000) direction = -direction;
    value += direction * step;
    bar->setValue(value);
    QCoreApplication::sendPostedEvents();
    list->viewport()->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["live_rows"] = list->liveRowCount();
}
BENCHMARK(BM_ScrollStep)->ArgName("px")->Arg(40)->Arg(120)->Arg(800)->Unit(benchmark::kMillisecond);

// The same step as the window meets it: the posted events run the row layouts and the window's own
// repaint into its backing store, which is the one paint a scroll costs (the step above paints the
// viewport a second time into an image).
void BM_ScrollStepRepaint(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  auto list = openList(keys(), false);
  QScrollBar* bar = list->verticalScrollBar();
  bar->setValue(bar->maximum() / 2);
  QCoreApplication::sendPostedEvents();
  const int step = static_cast<int>(state.range(0));
  int direction = 1;
  int value = bar->value();
  for (auto _ : state) {
    if (value > bar->maximum() / 2 + 4000 || value < bar->maximum() / 2 - 4000) direction = -direction;
    value += direction * step;
    bar->setValue(value);
    QCoreApplication::sendPostedEvents();
  }
  state.counters["live_rows"] = list->liveRowCount();
}
BENCHMARK(BM_ScrollStepRepaint)->ArgName("px")->Arg(40)->Arg(120)->Arg(800)->Unit(benchmark::kMillisecond);

// The parts of a step: painting the viewport alone, at rest.
void BM_PaintViewport(benchmark::State& state) {
  ThemeAnimator::instance().apply(AppTheme::light(), false);
  auto list = openList(keys(), false);
  QImage image = frame();
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
  QCoreApplication::sendPostedEvents();
  for (auto _ : state) {
    list->viewport()->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaintViewport)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) { return vemba::runWidgetBenchmarks(argc, argv, false); }

