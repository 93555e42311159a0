#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "core/async/fire_and_log.h"
#include "core/container/container.h"
#include "features/conversations/presentation/conversations_notifier.h"

namespace vemba {

// A conversation as the drawer's recents show it.
struct RecentConversation {
  enum class Status { idle, working, waiting };
  QString id;
  QString title;
  QString lastMessage;
  Status status = Status::idle;
  // The record itself, for its actions menu.
  Conversation conversation;

  // The title, or "New chat" when it is blank.
  QString displayTitle() const { return title.trimmed().isEmpty() ? QStringLiteral("New chat") : title; }
  bool operator==(const RecentConversation&) const = default;
};

// The conversation list as the drawer reads it: loading, failed, or the items newest first.
struct DrawerRecents {
  bool loading = false;
  bool failed = false;
  QList<RecentConversation> items;
  bool operator==(const DrawerRecents&) const = default;
};

// The conversation list as the drawer shows it.
DrawerRecents drawerRecentsOf(const AsyncValue<QList<Conversation>>& list);

extern const Provider<DrawerRecents> drawerRecentsProvider;
// "Try again" of a failed list.
extern const Provider<std::function<void()>> drawerRecentsRetryProvider;

}  // namespace vemba
