/*
 * Restores, shows, raises and activates the window, or does nothing once it is gone.
 */
#include "window_activation_plugin.h"

namespace vemba {

void WindowActivationPlugin::bringToFront() {
  if (!window_) return;
  // Clears only the minimised flag, so a maximised window comes back maximised.
  if (window_->isMinimized()) window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
  window_->show();
  window_->raise();
  window_->activateWindow();
}

}  // namespace vemba
