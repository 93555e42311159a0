/*
 * Lines up three small pulsing dots in a row that the widget owns and sizes itself by.
 */
#include "core/widgets/waiting_dots.h"

#include <QHBoxLayout>

#include "core/design/app_palette.h"
#include "core/widgets/pulsing_dot.h"

namespace vemba {

WaitingDots::WaitingDots(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  for (int i = 0; i < 3; ++i) {
    // The first duration is 0, 160 and 320 ms in turn, the one argument that differs between the
    // dots.
    dots_[i] = new PulsingDot(role(&AppPalette::clay, 0.8), 6, Duration(160 * i), Duration(550), this);
    row->addWidget(dots_[i]);
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}  // namespace vemba
#include "moc_waiting_dots.cpp"
