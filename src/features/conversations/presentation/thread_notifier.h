#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/async/completer.h"
#include "core/container/container.h"
#include "features/conversations/domain/conversation.h"
#include "features/conversations/domain/message_list.h"
#include "features/conversations/domain/thread_reducer.h"
#include "features/conversations/presentation/conversation_links.h"

namespace vemba {

struct ThreadState {
  QString conversationId;
  std::optional<Conversation> conversation;
  MessageList messages;
  bool loading = false;
  std::exception_ptr error;
  bool hasMore = false;
  bool loadingOlder = false;
  bool deleted = false;
  QSet<QString> resolving;
  std::optional<QString> streamingId;
  int revision = 0;

  bool isWorking() const { return conversation && conversation->status == ConversationStatus::working; }
  // The message being streamed, or none.
  std::optional<Message> streaming() const;
  // The newest message with this id, or none.
  std::optional<Message> messageById(const QString& id) const;

  bool operator==(const ThreadState&) const = default;
};

// What a just-started chat hands to its thread.
struct ThreadSeed {
  Conversation conversation;
  MessageList messages;
};
using ThreadSeeds = QHash<QString, ThreadSeed>;

// Conversation id -> seed, used once; emptied when the user changes.
extern const Provider<std::shared_ptr<ThreadSeeds>> threadSeedsProvider;

// Messages the server did not take, by conversation ("" for a chat not started yet), kept as failed
// with their retry after the thread's entry is gone (a send refused while access changed ends on the
// waiting-list screen), until they are sent or the user changes.
class UnsentMessages {
public:
  void keep(const QString& conversationId, const Message& message);
  void forget(const QString& conversationId, const QString& clientId);
  QList<Message> of(const QString& conversationId) const { return kept_.value(conversationId); }

private:
  QHash<QString, QList<Message>> kept_;
};

extern const Provider<std::shared_ptr<UnsentMessages>> unsentMessagesProvider;

// The controller of one open conversation.
class ThreadNotifier : public Notifier<ThreadState> {
public:
  static constexpr int kPageSize = 50;

  explicit ThreadNotifier(QString conversationId) : id_(std::move(conversationId)) {}
  ThreadState build() override;

  const QString& conversationId() const { return id_; }

  // Fetches the conversation and the newest page; never throws.
  QCoro::Task<> refresh();
  // Shows the message at once and delivers it after every earlier send was issued; never throws
  // for a failed delivery.
  QCoro::Task<> send(QString text, QList<MediaRef> media = {});
  // A voice message whose transcript is still coming; holds later sends until it is known.
  QCoro::Task<> sendVoice(QCoro::Task<std::optional<QString>> transcript);
  QCoro::Task<> retry(Message message);
  // Whether the service stopped something; throws the request's failure.
  QCoro::Task<bool> stop();
  QCoro::Task<> loadOlder();
  // Throws the request's failure (after `resolving` is cleared).
  QCoro::Task<> resolveCard(Message message, CardChoice choice, std::optional<QString> answer = std::nullopt,
                            bool save = false, std::optional<QString> username = std::nullopt);
  QCoro::Task<> handBack(Message message);

  // A live event for (possibly) this conversation. Synchronous, except the streamed pieces: those of one
  // message that come in a row are joined and applied once, at the end of the turn or before anything
  // else this notifier does (see current()).
  void applyEvent(const ThreadEvent& event);

private:
  using Token = Lifetime::Guard;
  // Ends at the next build (another user) and at disposal: a result taken before is dropped.
  Token token() const { return buildGuard(); }
  // Publishes; revision raised unless textOnly. Ignored once disposed.
  void set(ThreadState next, bool textOnly = false);
  // The state with every piece taken so far: what each step of this notifier starts from.
  const ThreadState& current();
  void takePiece(const MessageDelta& piece);
  void applyPiece(const MessageDelta& piece);
  void applyPending();
  void replace(const QString& id, const std::function<Message(Message)>& change);
  QCoro::Task<> deliver(Message message, std::optional<Conversation> previous);
  QCoro::Task<> inTurn(QCoro::Task<std::optional<Message>> producer, std::optional<Conversation> previous);
  QCoro::Task<std::optional<Message>> awaitTranscript(QCoro::Task<std::optional<QString>> transcript,
                                                      Message placeholder, std::optional<Conversation> previous);
  void dropPlaceholder(const Message& placeholder, const std::optional<Conversation>& previous);

  QString id_;
  Completer<> sendTail_;
  // Refreshes overlap; one answered after a newer one was applied is dropped.
  quint64 refreshIssued_ = 0;
  quint64 refreshApplied_ = 0;
  // Pieces of the streamed message taken in this turn, joined into one (a reset starts it afresh).
  std::optional<MessageDelta> pending_;
};

extern const FamilyOf<NotifierProvider<ThreadNotifier>, QString> threadProvider;

// The thread state, re-evaluated only when its revision changes (not for streamed text).
extern const FamilyOf<Provider<ThreadState>, QString> threadLayoutProvider;

// The conversation whose thread is on screen.
extern const StateProvider<std::optional<QString>> openConversationIdProvider;

}  // namespace vemba
