/*
 * Counts requests to raise the window without touching a real one.
 */
#pragma once

#include "core/platform/window_activation.h"

namespace vemba {

class FakeWindowActivation : public WindowActivation {
public:
  int raised = 0;

  void bringToFront() override { ++raised; }
};

}  // namespace vemba
