#pragma once

#include <QWidget>

#include <functional>

namespace vemba {

// Runs `work` once the window has painted its first frame (queued, so the frame reaches the screen
// first), or after `latestMs` if the window paints nothing by then (hidden, minimised). Start-up
// moves here what the first frame does not need.
void afterFirstFrame(QWidget& window, std::function<void()> work, int latestMs = 1000);

}  // namespace vemba
