#pragma once

#include "core/container/container.h"

namespace vemba {

// Bumped by the drawer's New chat; home's views reset when it changes.
class HomeFreshStart : public Notifier<int> {
public:
  int build() override { return 0; }
  // Clears a chat being started (without creating its entry) and raises the counter.
  void start();
};

extern const NotifierProvider<HomeFreshStart> homeFreshStartProvider;

}  // namespace vemba
