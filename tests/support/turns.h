#pragma once

#include <QWidget>

#include "core/async/scheduler.h"

namespace vemba::test {

// The end of the current turn: the microtasks run, and with them the coalesced rebuilds and disposals.
inline void endTurn() { Scheduler::drain(); }

// Shows a widget without putting it on a screen, so that it is polished and laid out as when shown.
inline void showOffscreen(QWidget& widget) {
  widget.setAttribute(Qt::WA_DontShowOnScreen);
  widget.show();
}

}  // namespace vemba::test
