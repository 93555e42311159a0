#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/conversations/domain/conversation.h"
#include "features/conversations/presentation/conversation_links.h"

namespace vemba {

// The user's conversations, newest activity first; loaded again from scratch for another user.
class ConversationsNotifier : public AsyncNotifier<QList<Conversation>> {
public:
  QCoro::Task<QList<Conversation>> build() override;

  // Loads the list again without a loading state; a failure shows only while no list is held.
  QCoro::Task<> refresh();
  // Edit a loaded list; nothing before the list has loaded.
  void upsert(const Conversation& conversation);
  void remove(const QString& id);
  // Failures reach the caller and leave the list as it was.
  QCoro::Task<> rename(QString id, QString title);
  QCoro::Task<> deleteConversation(QString id);
};

extern const NotifierProvider<ConversationsNotifier> conversationsProvider;

}  // namespace vemba
