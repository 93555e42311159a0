#pragma once

#include <optional>

namespace vemba {

// Whether a window's transparent pixels show what lies behind it. On X11 that takes a compositing
// manager; without one they come out black, so rounded pop-ups are then drawn square and opaque.
// Wayland and the other platforms always composite.
bool translucentWindowsShow();

// Tests fix the answer (nothing: ask the platform again).
void setTranslucentWindowsShowForTest(std::optional<bool> shows);

}  // namespace vemba
