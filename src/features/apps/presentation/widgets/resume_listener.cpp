/*
 * Subscribes to the app's lifecycle changes and calls the given callback on `resumed`, ignoring
 * every other state.
 */
#include "features/apps/presentation/widgets/resume_listener.h"

#include "core/network/connection_supervisor.h"

namespace vemba {

ResumeListener::ResumeListener(Container& container, std::function<void()> onResume) {
  std::shared_ptr<AppLifecycle> lifecycle = container.read(appLifecycleProvider);
  // Without a lifecycle there is no subscription, so `onResume` never runs.
  if (!lifecycle) return;
  subscription_ = lifecycle->changes().listen([onResume = std::move(onResume)](const AppLifecycleState& state) {
    if (state == AppLifecycleState::resumed) onResume();
  });
}

}  // namespace vemba
