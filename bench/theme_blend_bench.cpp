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

namespace {

// A window of standard controls under the applied light theme: text fields and check boxes paint palette
// colours (their outline and box), buttons and labels only the style sheet's.
std::unique_ptr<QWidget> controls(int count) {
  vemba::applyThemeNow(vemba::AppTheme::light(), vemba::AppPalette::light());
  auto window = std::make_unique<QWidget>();
  auto* column = new QVBoxLayout(window.get());
  for (int i = 0; i < count; ++i) {
    switch (i % 4) {
      case 0: column->addWidget(new QLineEdit(QStringLiteral("field"))); break;
      case 1: column->addWidget(new QPushButton(QStringLiteral("button"))); break;
      case 2: column->addWidget(new QCheckBox(QStringLiteral("check"))); break;
      default: column->addWidget(new QLabel(QStringLiteral("label"))); break;
    }
  }
  window->setAttribute(Qt::WA_DontShowOnScreen);
  window->show();
  QCoreApplication::processEvents();
  return window;
}

}  // namespace

// One frame of the blend between the light and the dark theme: the blended palette and the repaint.
static void BM_ThemeBlendFrame(benchmark::State& state) {
  const auto window = controls(static_cast<int>(state.range(0)));
  qreal t = 0;
  for (auto _ : state) {
    t = t >= 0.92 ? 0.04 : t + 0.08;
    const vemba::AppPalette palette = vemba::AppPalette::light().lerp(vemba::AppPalette::dark(), t);
    vemba::applyThemeNow(vemba::AppTheme::dark(), palette, false);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_ThemeBlendFrame)->ArgName("widgets")->Arg(40)->Arg(400)->Arg(2000)->Unit(benchmark::kMillisecond);

// The blend's last frame, once per theme change: the standard controls take the new style sheet and palette.
static void BM_ThemeBlendLastFrame(benchmark::State& state) {
  const auto window = controls(static_cast<int>(state.range(0)));
  bool dark = false;
  for (auto _ : state) {
    dark = !dark;
    const vemba::AppTheme& theme = dark ? vemba::AppTheme::dark() : vemba::AppTheme::light();
    vemba::applyThemeNow(theme, vemba::AppPalette::of(theme));
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_ThemeBlendLastFrame)->ArgName("widgets")->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

// Applying the displayed theme again: the style sheet is not set again, every widget repaints.
static void BM_ThemeReapplied(benchmark::State& state) {
  const auto window = controls(static_cast<int>(state.range(0)));
  qint64 sheetMs = 0;
  for (auto _ : state) {
    sheetMs = vemba::applyThemeNow(vemba::AppTheme::light(), vemba::AppPalette::light());
    QCoreApplication::processEvents();
  }
  state.counters["sheet_ms"] = static_cast<double>(sheetMs);  // -1: the sheet was not set again
}
BENCHMARK(BM_ThemeReapplied)->ArgName("widgets")->Arg(400)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
