#pragma once

#include "core/async/clock.h"

namespace vemba {

// What a Clock implementation keeps per timer. A handle only flips `active` and asks the clock to
// release the timer; the clock decides when the callback's captures are dropped.
struct TimerHandle::State {
  virtual ~State() = default;

  void cancel() {
    if (!active) return;
    active = false;
    onCancel();
  }

  bool active = true;

protected:
  virtual void onCancel() {}
};

}  // namespace vemba
