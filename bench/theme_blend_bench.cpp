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

// One frame of the theme blend on a window of standard controls: style sheet, palette and repaint.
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
    vemba::applyThemeNow(vemba::AppTheme::dark(), palette);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_ThemeBlendFrame)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
