/*
 * Offers to bring a window to the front for as long as that window, which it does not own, exists.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/platform/window_activation.h"

namespace vemba {

class WindowActivationPlugin : public WindowActivation {
public:
  explicit WindowActivationPlugin(QWidget* window) : window_(window) {}

  bool isAvailable() const override { return window_ != nullptr; }
  void bringToFront() override;

private:
  // Turns null by itself when the window is destroyed.
  QPointer<QWidget> window_;
};

}  // namespace vemba
