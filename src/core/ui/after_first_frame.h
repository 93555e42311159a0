#pragma once

#include <QWidget>

#include <functional>

namespace vemba {

// The property the router sets on every page it shows (the route's pattern): a frame that paints such a
// widget shows a screen.
inline constexpr char kPageNameProperty[] = "vembaPageName";

// Runs `work` once the window has painted its first screen (a widget carrying kPageNameProperty; the
// empty frames painted while start-up is under way do not count), queued so that the frame reaches the
// screen first, or after `latestMs` if no screen paints by then (hidden, minimised, no router). Start-up
// moves here what the first screen does not need.
void afterFirstFrame(QWidget& window, std::function<void()> work, int latestMs = 1000);

// Shows the window once its first screen is in it (a widget of the window takes kPageNameProperty), so that
// its first frame is that screen rather than an empty window, or after `latestMs` if no screen comes.
void showWithFirstScreen(QWidget& window, int latestMs = 1500);

}  // namespace vemba
