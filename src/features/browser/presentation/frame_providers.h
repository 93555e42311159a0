#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "core/container/container.h"
#include "features/browser/data/frame_stores.h"
#include "features/browser/domain/browser_frame.h"

namespace vemba {

// The newest frame of each conversation; starts over as none on a change of user.
extern const FamilyOf<StateProvider<std::optional<BrowserFrame>>, QString> browserFrameProvider;

// Watching it asks the server once for the conversation's newest frame and stores it only while the
// conversation still has none: a frame that a live event stored meanwhile wins. True when it stored one.
extern const FamilyOf<AsyncProvider<bool>, QString> latestFrameProvider;

// The signed-in user's frame store; emptied when the entry goes (a change of user).
extern const Provider<std::shared_ptr<VembaFrameCacheManager>> frameCacheManagerProvider;

}  // namespace vemba
