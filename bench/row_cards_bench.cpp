// Paints a screen of 50 row cards (resting shadows, hairlines, dividers) under a glass header,
// the way a settings or list page looks, and reports the time per frame.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/app_fonts.h"
#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/design/theme_animator.h"
#include "core/widgets/glass_panel.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/row_card.h"
#include "core/widgets/soft_circle.h"
#include "core/widgets/status_dot.h"
#include "core/widgets/widget_paint.h"
#include "widget_bench_main.h"

namespace vemba {
namespace {

class Page : public QWidget {
protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter(this).fillRect(event->rect(), AppPalette::of(this).background);
  }
};

QWidget* cardRow(int i, const QString& title, const QString& subtitle) {
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->setSpacing(12);
  layout->addWidget(new SoftCircle(
      {i % 2 ? QStringLiteral("bolt_outlined") : QStringLiteral("schedule"), std::nullopt, std::nullopt}, 36));
  auto* text = new QVBoxLayout();
  text->setSpacing(2);
  text->addWidget(new PaletteText(title, {dmSans(15, 500), role(&AppPalette::ink)}));
  text->addWidget(new PaletteText(subtitle, {dmSans(13), role(&AppPalette::muted)}));
  layout->addLayout(text, 1);
  layout->addWidget(new StatusDot(i % 3 == 0, 8, role(&AppPalette::clay)));
  return row;
}

// 50 cards of two rows each, 480 wide (the shell's content column), under a glass panel.
std::unique_ptr<QWidget> buildScreen(bool dark) {
  auto page = std::make_unique<Page>();
  ThemeAnimator::instance().apply(dark ? AppTheme::dark() : AppTheme::light(), false);
  page->setFixedWidth(480);
  auto* column = new QVBoxLayout(page.get());
  column->setContentsMargins(20, 12, 20, 40);
  column->setSpacing(12);
  column->addWidget(
      new GlassPanel(new PaletteText(QStringLiteral("Routines"), {dmSans(20, 500), role(&AppPalette::ink)}),
                     QMargins(18, 16, 18, 16), 20, [] {}));
  for (int i = 0; i < 50; ++i) {
    column->addWidget(
        new RowCard({cardRow(i, QStringLiteral("Morning brief %1").arg(i + 1), QStringLiteral("Every day at 7:30")),
                     cardRow(i + 1, QStringLiteral("Weekly shop"), QStringLiteral("Sundays, from your list"))}));
  }
  page->setAttribute(Qt::WA_DontShowOnScreen);
  page->show();
  page->resize(480, page->sizeHint().height());
  QCoreApplication::processEvents();
  return page;
}

void BM_PaintRowCardScreen(benchmark::State& state) {
  const bool dark = state.range(0) == 1;
  auto screen = buildScreen(dark);
  QImage frame(screen->size() * 2, QImage::Format_ARGB32_Premultiplied);
  frame.setDevicePixelRatio(2);
  screen->render(&frame);  // warm the shadow and icon caches, as a running app has them
  for (auto _ : state) {
    screen->render(&frame, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.SetLabel(QStringLiteral("%1x%2 logical, ratio 2, %3")
                     .arg(screen->width())
                     .arg(screen->height())
                     .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                     .toStdString());
}
BENCHMARK(BM_PaintRowCardScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One window frame: a 480 x 900 viewport over the list, scrolled to `top` (the glass header and the
// first cards, or cards further down), as a scroll area shows it; the other cards are laid out but
// off screen.
void BM_PaintRowCardWindowFrame(benchmark::State& state) {
  auto screen = buildScreen(state.range(1) == 1);
  QWidget viewport;
  viewport.setAttribute(Qt::WA_DontShowOnScreen);
  viewport.resize(480, 900);
  screen->setParent(&viewport);
  screen->move(0, -int(state.range(0)));
  viewport.show();
  screen->show();
  QCoreApplication::processEvents();
  QImage frame(QSize(480, 900) * 2, QImage::Format_ARGB32_Premultiplied);
  frame.setDevicePixelRatio(2);
  viewport.render(&frame);
  for (auto _ : state) {
    viewport.render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
    benchmark::DoNotOptimize(frame.constBits());
  }
  screen->setParent(nullptr);
}
BENCHMARK(BM_PaintRowCardWindowFrame)
    ->ArgNames({"top", "dark"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({300, 0})
    ->Args({1000, 0})
    ->Args({4000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vemba

int main(int argc, char** argv) { return vemba::runWidgetBenchmarks(argc, argv, false); }

