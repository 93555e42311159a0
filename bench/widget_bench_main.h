#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/app_fonts.h"

namespace vemba {

// The main() of a benchmark that lays out or paints widgets: the offscreen platform, the faces the app
// draws with (without them every glyph falls back), and with `retina` a backing store of two device pixels
// a point, as on the screens the app is used on (a QT_SCALE_FACTOR already set wins).
inline int runWidgetBenchmarks(int argc, char** argv, bool retina) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (retina && !qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  installAppFonts();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace vemba
