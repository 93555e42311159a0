#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "core/design/app_theme.h"
#include "core/design/theme_notifier.h"

// One frame of the theme blend on a window of standard controls. restyle:1 — style sheet, palette and
// repaint (what a frame costs when the controls blend too, and the blend's last frame); restyle:0 — the
// frames of a blend on a window too large to restyle within a frame: palette colours and repaint only.
static void BM_ThemeBlendFrame(benchmark::State& state) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  for (int i = 0; i < state.range(0); ++i) {
    switch (i % 4) {
      case 0: column->addWidget(new QLineEdit(QStringLiteral("field"))); break;
      case 1: column->addWidget(new QPushButton(QStringLiteral("button"))); break;
      case 2: column->addWidget(new QCheckBox(QStringLiteral("check"))); break;
      default: column->addWidget(new QLabel(QStringLiteral("label"))); break;
    }
  }
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.show();
  qreal t = 0;
  for (auto _ : state) {
    t = t >= 1 ? 0 : t + 0.08;
    const vemba::AppPalette palette = vemba::AppPalette::light().lerp(vemba::AppPalette::dark(), t);
    vemba::applyThemeNow(vemba::AppTheme::dark(), palette, state.range(1) == 1);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_ThemeBlendFrame)
    ->ArgNames({"widgets", "restyle"})
    ->Args({40, 1})
    ->Args({400, 1})
    ->Args({40, 0})
    ->Args({400, 0})
    ->Args({2000, 0})
    ->Unit(benchmark::kMillisecond);

// A frame at the start of a blend: the colours are still the old theme's, so the style sheet is unchanged.
static void BM_ThemeBlendUnchangedSheet(benchmark::State& state) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  for (int i = 0; i < state.range(0); ++i) column->addWidget(new QLineEdit(QStringLiteral("field")));
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.show();
  vemba::applyThemeNow(vemba::AppTheme::dark(), vemba::AppPalette::dark());
  qint64 sheetMs = 0;
  for (auto _ : state) {
    sheetMs = vemba::applyThemeNow(vemba::AppTheme::dark(), vemba::AppPalette::dark());
    QCoreApplication::processEvents();
  }
  state.counters["sheet_ms"] = static_cast<double>(sheetMs);  // -1: the sheet was not set again
}
BENCHMARK(BM_ThemeBlendUnchangedSheet)->ArgName("widgets")->Arg(400)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
