/*
 * Holds the first message of a chat that has no conversation yet, and turns it into one through
 * the API. `start`, `startVoice` and `retry` each publish the message as state and hand it to
 * `deliver`, which makes the network call and returns the new conversation's id or nothing. The
 * message id is the identity checked after a wait: a result whose message is no longer the one in
 * the state does not overwrite it. Messages refused for account access also go to the unsent store
 * under an empty key, where `build` finds them again.
 */
#include "features/conversations/presentation/new_chat_notifier.h"

#include <QUuid>

#include "core/network/api_exception.h"
#include "features/conversations/data/conversations_api.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/conversations/presentation/thread_notifier.h"

namespace vemba {

NewChatState NewChatNotifier::build() {
  ref().watch(conversationsUidProvider);
  pillId_.reset();
  // A start refused while access changed is shown again, failed, once home is back.
  const QList<Message> refused = ref().read(unsentMessagesProvider)->of(QString());
  // The state has room for one message, so only the last refused one is shown.
  if (!refused.isEmpty()) return NewChatState{refused.last()};
  return NewChatState{};
}

namespace {

// A 403 that names the account's access (waiting list, disabled): the user leaves home for that screen.
bool refusedAccess(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ApiException& e) {
    // A 403 without a code counts as an ordinary failure and is not kept in the unsent store.
    return e.statusCode() == 403 && e.code().has_value();
  } catch (...) {
  }
  return false;
}

}  // namespace

QCoro::Task<std::optional<QString>> NewChatNotifier::start(QString text, QList<MediaRef> media,
                                                           std::optional<QString> pillId) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || !mounted()) co_return std::nullopt;
  Message message = Message::optimistic(QUuid::createUuid().toString(QUuid::WithoutBraces), QString(), trimmed,
                                        Delivery::sending, std::move(media));
  // Set before `deliver`, which reads the member; a later `retry` sends the same pill.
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
  // `clear` or another start during the transcription replaced the placeholder, so the transcript
  // is dropped.
  if (!state().message || state().message->id != placeholder.id) co_return std::nullopt;
  if (!text) {
    setState(NewChatState{});
    co_return std::nullopt;
  }
  // A voice start has no pill; one left from an earlier start would otherwise be sent along.
  pillId_.reset();
  Message message = placeholder;
  message.text = *text;
  message.delivery = Delivery::sending;
  setState(NewChatState{message});
  co_return co_await deliver(std::move(message));
}

// Resends the failed message under its old ids. A second call while it is sending finds
// `Delivery::sending` and returns nothing.
QCoro::Task<std::optional<QString>> NewChatNotifier::retry() {
  if (!mounted() || !state().message || state().message->delivery != Delivery::failed) co_return std::nullopt;
  Message message = *state().message;
  message.delivery = Delivery::sending;
  setState(NewChatState{message});
  co_return co_await deliver(std::move(message));
}

void NewChatNotifier::clear() {
  pillId_.reset();
  if (!mounted()) return;
  // Without this, the next `build` would bring the cleared message back.
  if (state().message && state().message->clientId)
    ref().read(unsentMessagesProvider)->forget(QString(), *state().message->clientId);
  setState(NewChatState{});
}

QCoro::Task<std::optional<QString>> NewChatNotifier::deliver(Message message) {
  const auto t = buildGuard();
  // The start outlives a turn without watchers (home replaced by the thread, a caller that only reads).
  KeepAliveLink keep = ref().keepAlive();
  QStringList mediaIds;
  for (const MediaRef& ref : message.media) mediaIds.append(ref.id);
  const std::optional<GeoPoint> at = hereForMessage(ref());
  // Read before the wait, because the notifier may be rebuilt or gone after it, while the unsent
  // store is still needed then.
  auto api = ref().read(conversationsApiProvider);
  auto sent = ref().read(afterMessageSentProvider);
  auto unsent = ref().read(unsentMessagesProvider);
  const QString clientId = message.clientId.value_or(QString());
  std::optional<NewChat> chat;
  std::exception_ptr failure;
  try {
    chat = co_await api->chat(message.text, clientId, at, mediaIds, pillId_);
  } catch (...) {
    failure = std::current_exception();
  }
  // The store is updated before the guard is checked, so a refusal survives even when the access
  // change has already ended this build.
  if (chat) {
    unsent->forget(QString(), clientId);
  } else if (failure && refusedAccess(failure)) {
    Message kept = message;
    kept.delivery = Delivery::failed;
    unsent->keep(QString(), kept);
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
  // Reading the notifier would create the list, so it is updated only where it already exists.
  if (ref().exists(conversationsProvider)) ref().read(conversationsProvider.notifier())->upsert(chat->conversation);
  if (sent) sent();
  co_return chat->conversation.id;
}

const NotifierProvider<NewChatNotifier> newChatProvider =
    NotifierProvider<NewChatNotifier>("newChatProvider").autoDispose();

}  // namespace vemba
