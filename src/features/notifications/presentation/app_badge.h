#pragma once

#include <memory>

#include <QCoro/QCoroTask>

#include "core/container/container.h"

namespace vemba {

// The count on the app's icon.
class AppBadge {
public:
  virtual ~AppBadge() = default;
  virtual QCoro::Task<> set(int count) = 0;
};

// This build's badge: desktop icons here carry no count, so it does nothing.
class ChannelAppBadge : public AppBadge {
public:
  QCoro::Task<> set(int) override { co_return; }
};

extern const Provider<std::shared_ptr<AppBadge>> appBadgeProvider;

// How many conversations wait for the user: 0 signed out or held back, -1 while the list is unknown.
extern const Provider<int> waitingCountProvider;

// Keeps the badge equal to the waiting count for the whole run (the root view holds it).
extern const Provider<void> appBadgeSyncProvider;

}  // namespace vemba
