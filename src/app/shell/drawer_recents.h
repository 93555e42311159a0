#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "core/container/container.h"

namespace vemba {

// A conversation as the drawer's recents show it.
struct RecentConversation {
  enum class Status { idle, working, waiting };
  QString id;
  QString title;
  QString lastMessage;
  Status status = Status::idle;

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

// Follows the conversation list entry (conversationsProvider) once it is part of the build.
inline const auto drawerRecentsProvider = Provider<DrawerRecents>("drawerRecentsProvider", [](Ref&) { return DrawerRecents{}; });
// "Try again" of a failed list (ConversationsNotifier.refresh).
inline const auto drawerRecentsRetryProvider =
    Provider<std::function<void()>>("drawerRecentsRetryProvider", [](Ref&) { return std::function<void()>([] {}); });

}  // namespace vemba
