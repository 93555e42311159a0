#pragma once

#include <QString>

#include <optional>

#include "core/container/container.h"

namespace vemba {

// Bumped by the drawer's New chat; home's views reset when it changes.
class HomeFreshStart : public Notifier<int> {
public:
  int build() override { return 0; }
  // Clears a chat being started (without creating its entry) and raises the counter.
  void start();
};

inline const auto homeFreshStartProvider = NotifierProvider<HomeFreshStart>("homeFreshStartProvider");

// Text waiting to be put into the composer.
inline const auto composerPrefillProvider =
    StateProvider<std::optional<QString>>("composerPrefillProvider", [](Ref&) { return std::optional<QString>(); });

}  // namespace vemba
