/*
 * Derives the app's lifecycle state from the main window and broadcasts its changes. An event
 * filter on the window calls update(), which reads the window's current state, lets lifecycleFor()
 * judge it against the previous one, and reports only real changes.
 */
#include "window_lifecycle_plugin.h"

#include <QEvent>

namespace vemba {

AppLifecycleState lifecycleFor(bool visible, bool minimized, bool active, std::optional<AppLifecycleState> previous) {
  if (!visible || minimized) return AppLifecycleState::paused;
  if (active) return AppLifecycleState::resumed;
  // An empty `previous` equals neither state, so a window first seen without focus is resumed, as
  // is one coming back from paused.
  return previous == AppLifecycleState::resumed || previous == AppLifecycleState::inactive ? AppLifecycleState::inactive
                                                                                           : AppLifecycleState::resumed;
}

WindowLifecyclePlugin::WindowLifecyclePlugin(QWidget* window) : window_(window) {
  if (window_) window_->installEventFilter(this);
}

bool WindowLifecyclePlugin::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::WindowStateChange:
      case QEvent::WindowActivate:
      // The event only prompts a fresh look at the window, so several events for one change end in
      // a single report.
      case QEvent::WindowDeactivate: update(); break;
      default: break;
    }
  }
  // The base class returns false, so the window still receives its events.
  return QObject::eventFilter(watched, event);
}

void WindowLifecyclePlugin::update() {
  if (!window_) return;
  const AppLifecycleState next =
      lifecycleFor(window_->isVisible(), window_->isMinimized(), window_->isActiveWindow(), state_);
  if (next == state_) return;
  // Going away passes through hidden, as the lifecycle listeners expect.
  if (next == AppLifecycleState::paused && state_ && *state_ != AppLifecycleState::hidden)
    changes_.add(AppLifecycleState::hidden);
  // The hidden step is broadcast but not stored: going from resumed to paused sends hidden and
  // then paused, while a first state of paused is sent alone.
  state_ = next;
  changes_.add(next);
}

}  // namespace vemba
#include "moc_window_lifecycle_plugin.cpp"
