#include "features/conversations/presentation/new_chat_notifier.h"

#include <QUuid>

#include "features/conversations/data/conversations_api.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/conversations/presentation/thread_notifier.h"

namespace vemba {

NewChatState NewChatNotifier::build() {
  ref().watch(conversationsUidProvider);
  pillId_.reset();
  return NewChatState{};
}

QCoro::Task<std::optional<QString>> NewChatNotifier::start(QString text, QList<MediaRef> media,
                                                           std::optional<QString> pillId) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || !mounted()) co_return std::nullopt;
  Message message = Message::optimistic(QUuid::createUuid().toString(QUuid::WithoutBraces), QString(), trimmed,
                                        Delivery::sending, std::move(media));
  pillId_ = std::move(pillId);
  setState(NewChatState{message});
  co_return co_await deliver(std::move(message));
}

QCoro::Task<std::optional<QString>> NewChatNotifier::startVoice(QCoro::Task<std::optional<QString>> transcript) {
  if (!mounted()) co_return std::nullopt;
  const auto t = buildGuard();
  KeepAliveLink keep = ref().keepAlive();
  const Message placeholder = Message::optimistic(QUuid::createUuid().toString(QUuid::WithoutBraces), QString(),
                                                  QString(), Delivery::transcribing);
  setState(NewChatState{placeholder});
  std::optional<QString> text = co_await std::move(transcript);
  if (!t) co_return std::nullopt;
  if (!state().message || state().message->id != placeholder.id) co_return std::nullopt;
  if (!text) {
    setState(NewChatState{});
    co_return std::nullopt;
  }
  pillId_.reset();
  Message message = placeholder;
  message.text = *text;
  message.delivery = Delivery::sending;
  setState(NewChatState{message});
  co_return co_await deliver(std::move(message));
}

QCoro::Task<std::optional<QString>> NewChatNotifier::retry() {
  if (!mounted() || !state().message || state().message->delivery != Delivery::failed) co_return std::nullopt;
  Message message = *state().message;
  message.delivery = Delivery::sending;
  setState(NewChatState{message});
  co_return co_await deliver(std::move(message));
}

void NewChatNotifier::clear() {
  pillId_.reset();
  if (mounted()) setState(NewChatState{});
}

QCoro::Task<std::optional<QString>> NewChatNotifier::deliver(Message message) {
  const auto t = buildGuard();
  QStringList mediaIds;
  for (const MediaRef& ref : message.media) mediaIds.append(ref.id);
  const std::optional<GeoFix> at = hereForMessage(ref());
  auto api = ref().read(conversationsApiProvider);
  auto sent = ref().read(afterMessageSentProvider);
  std::optional<NewChat> chat;
  try {
    chat = co_await api->chat(message.text, message.clientId.value_or(QString()), at, mediaIds, pillId_);
  } catch (...) {
  }
  if (!t) co_return std::nullopt;
  if (!chat) {
    // A later start replaced the state with its own message: leave that one alone.
    if (state().message && state().message->id == message.id) {
      message.delivery = Delivery::failed;
      setState(NewChatState{message});
    }
    co_return std::nullopt;
  }
  ref()
      .read(threadSeedsProvider)
      ->insert(chat->conversation.id, ThreadSeed{chat->conversation, MessageList{chat->message}});
  if (ref().exists(conversationsProvider)) ref().read(conversationsProvider.notifier())->upsert(chat->conversation);
  if (sent) sent();
  co_return chat->conversation.id;
}

}  // namespace vemba
