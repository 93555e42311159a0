#pragma once

#include <QList>
#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/conversations/domain/message.h"
#include "features/conversations/presentation/conversation_links.h"

namespace vemba {

struct NewChatState {
  // The optimistic first message of the chat being started.
  std::optional<Message> message;

  bool operator==(const NewChatState&) const = default;
};

// The chat the user starts from home, from its first message to the new conversation's id.
class NewChatNotifier : public Notifier<NewChatState> {
public:
  NewChatState build() override;

  // The new conversation's id, or none (blank text, or a failed delivery shown as failed).
  QCoro::Task<std::optional<QString>> start(QString text, QList<MediaRef> media = {},
                                            std::optional<QString> pillId = std::nullopt);
  QCoro::Task<std::optional<QString>> startVoice(QCoro::Task<std::optional<QString>> transcript);
  QCoro::Task<std::optional<QString>> retry();
  void clear();

  const std::optional<QString>& pillId() const { return pillId_; }

private:
  QCoro::Task<std::optional<QString>> deliver(Message message);

  std::optional<QString> pillId_;
};

extern const NotifierProvider<NewChatNotifier> newChatProvider;

}  // namespace vemba
