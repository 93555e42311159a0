/*
 * Keeps the state of one thread: it loads pages, queues sends, answers cards and folds in stream
 * events. A change copies current(), which first applies any buffered text, edits the copy and
 * hands it to set(), which raises the revision unless just streamed text grew. Work that waits
 * takes a token first and checks it afterwards, as the entry may have gone meanwhile. Failed sends
 * are also kept in UnsentMessages, outside the entry, and build() puts them back into the list.
 */
#include "features/conversations/presentation/thread_notifier.h"

#include <QUuid>

#include "core/async/fire_and_log.h"
#include "core/async/scheduler.h"
#include "core/network/api_exception.h"
#include "core/utils/json_helpers.h"
#include "features/conversations/presentation/conversations_notifier.h"
#include "features/tasks/data/tasks_api.h"

namespace vemba {

namespace {

QString freshClientId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Lets a text message, which has nothing to wait for, go through inTurn() just as a voice message
// does.
QCoro::Task<std::optional<Message>> ready(Message message) { co_return message; }

// Completes the turn however the queued send ends.
struct TurnRelease {
  // sendTail_ gets a copy of this completer, so completing it here lets the send queued behind go
  // on, also when the producer throws or yields no message.
  Completer<> turn;
  ~TurnRelease() { turn.complete(); }
};

}  // namespace

// Holds one entry per client id: a message that fails again replaces its earlier copy in place, so
// the order of first failure stays.
void UnsentMessages::keep(const QString& conversationId, const Message& message) {
  QList<Message>& list = kept_[conversationId];
  for (Message& m : list)
    if (m.clientId == message.clientId) {
      m = message;
      return;
    }
  list.append(message);
}

// An unknown conversation or client id changes nothing. A list left empty is removed with its key.
void UnsentMessages::forget(const QString& conversationId, const QString& clientId) {
  auto it = kept_.find(conversationId);
  if (it == kept_.end()) return;
  it->removeIf([&clientId](const Message& m) { return m.clientId == clientId; });
  if (it->isEmpty()) kept_.erase(it);
}

std::optional<Message> ThreadState::streaming() const {
  if (!streamingId) return std::nullopt;
  return messageById(*streamingId);
}

std::optional<Message> ThreadState::messageById(const QString& id) const {
  const int at = messages.lastIndexOf(id);
  if (at < 0) return std::nullopt;
  return messages.at(at);
}

ThreadState ThreadNotifier::build() {
  ref().watch(conversationsUidProvider);
  // The queue and the refresh order belong to one build.
  sendTail_ = Completer<>();
  // Completed at once, so the first send of this build has nothing to wait for.
  sendTail_.complete();
  refreshIssued_ = refreshApplied_ = 0;
  pending_.reset();
  if (id_.isEmpty()) {
    // Home: no conversation yet, so nothing to fetch (the first message starts one).
    ThreadState home;
    home.loading = false;
    return home;
  }

  std::optional<ThreadSeed> seed;
  auto seeds = ref().read(threadSeedsProvider);
  // A seed serves one build: it is taken out here, so a later build of the same thread starts from
  // the listed conversation, if there is one, and the refresh.
  if (auto it = seeds->find(id_); it != seeds->end()) {
    seed = *it;
    seeds->erase(it);
  }
  std::optional<Conversation> listed;
  // Checking that the list exists first avoids creating it just for a lookup. A listed
  // conversation brings no messages, so loading stays true below.
  if (!seed && ref().exists(conversationsProvider)) {
    const auto list = ref().read(conversationsProvider);
    if (list.isData() && list.value())
      for (const Conversation& c : *list.value())
        if (c.id == id_) {
          listed = c;
          break;
        }
  }
  // Deferred because refresh() ends in current() and set(), which need the state that build() has
  // yet to return. The token is taken now, so a microtask that outlives this build does nothing.
  Scheduler::microtask([this, t = token()] {
    if (t) fireAndLog(refresh(), QStringLiteral("[thread] refresh failed"));
  });
  ThreadState initial;
  initial.conversationId = id_;
  initial.conversation = seed ? std::optional<Conversation>(seed->conversation) : listed;
  if (seed) initial.messages = seed->messages;
  // Brings back sends that failed while the thread was closed, skipping those whose id the seed
  // already holds.
  for (const Message& m : ref().read(unsentMessagesProvider)->of(id_))
    if (initial.messages.indexOf(m.id) < 0) initial.messages = initial.messages.appended(m);
  initial.loading = !seed;
  return initial;
}

// The revision is what threadLayoutProvider watches. At revision 7, a new message makes it 8,
// while more text for the reply already streaming leaves it at 7 and so spares the layout.
void ThreadNotifier::set(ThreadState next, bool textOnly) {
  if (!mounted() || !hasState()) return;
  if (!textOnly) next.revision = state().revision + 1;
  setState(std::move(next));
}

// Changes the messages with this id where they stand. The state is published, with a new revision,
// even when none matches.
void ThreadNotifier::replace(const QString& id, const std::function<Message(Message)>& change) {
  ThreadState next = current();
  MessageList messages = next.messages;
  for (int i = 0; i < messages.size(); ++i)
    if (messages.at(i).id == id) messages = messages.replaced(i, change(messages.at(i)));
  next.messages = messages;
  set(std::move(next));
}

QCoro::Task<> ThreadNotifier::refresh() {
  const Token t = token();
  if (!t || id_.isEmpty()) co_return;
  const quint64 seq = ++refreshIssued_;
  auto api = ref().read(conversationsApiProvider);
  const QString id = id_;
  // Both requests start before either is awaited.
  QCoro::Task<Conversation> conversationTask = api->get(id);
  QCoro::Task<MessageList> pageTask = api->messages(id);
  std::optional<Conversation> conversation;
  std::optional<MessageList> page;
  // Held back rather than handled in the catch, so that a late failure goes through the same token
  // and order checks as a late answer.
  std::exception_ptr failure;
  try {
    conversation = co_await std::move(conversationTask);
    page = co_await std::move(pageTask);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!t) co_return;
  // An older refresh answered after a newer one was applied would bring back what that one replaced.
  if (seq < refreshApplied_) co_return;
  // If refreshes 1 and 2 are under way and 2 answers first, this becomes 2, and 1 is then dropped
  // because 1 < 2. A failed refresh counts as applied too.
  refreshApplied_ = seq;
  ThreadState next = current();
  if (failure) {
    // A 404 means the conversation no longer exists, so it is marked deleted instead of showing an
    // error. Other failures keep what is loaded and set the error.
    bool gone = false;
    try {
      std::rethrow_exception(failure);
    } catch (const ApiException& e) {
      gone = e.statusCode() == 404;
    } catch (...) {
    }
    next.loading = false;
    if (gone)
      next.deleted = true;
    else
      next.error = failure;
    set(std::move(next));
    co_return;
  }
  next.conversation = *conversation;
  // Merged into the list as it is now, after the wait, since messages may have been sent or
  // streamed in the meantime.
  next.messages = ThreadReducer::merge(next.messages, *page);
  next.loading = false;
  next.error = nullptr;
  // A full page is taken as a sign of more. If it was exactly the last one, loadOlder() asks once
  // more, gets an empty page and clears the flag.
  next.hasMore = page->size() >= kPageSize;
  set(std::move(next));
  if (ref().exists(conversationsProvider)) ref().read(conversationsProvider.notifier())->upsert(*conversation);
}

// Text that is blank after trimming sends nothing, even with media attached. The message is shown
// as sending before it is queued, and the conversation as it was is passed along for a failed send
// to put back.
QCoro::Task<> ThreadNotifier::send(QString text, QList<MediaRef> media) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || !token()) co_return;
  const Message message = Message::optimistic(freshClientId(), id_, trimmed, Delivery::sending, std::move(media));
  ThreadState next = current();
  const std::optional<Conversation> previous = next.conversation;
  next.messages = next.messages.appended(message);
  if (next.conversation) next.conversation = next.conversation->copyWith();
  set(std::move(next));
  co_await inTurn(ready(message), previous);
}

QCoro::Task<> ThreadNotifier::sendVoice(QCoro::Task<std::optional<QString>> transcript) {
  if (!token()) co_return;
  // Leaving the thread must not drop a voice message still being transcribed.
  KeepAliveLink keep = ref().keepAlive();
  // Takes the message's place in the list, with empty text, until the transcript arrives. Its id
  // and client id stay the same through transcription, sending and retry.
  const Message placeholder = Message::optimistic(freshClientId(), id_, QString(), Delivery::transcribing);
  ThreadState next = current();
  const std::optional<Conversation> previous = next.conversation;
  next.messages = next.messages.appended(placeholder);
  if (next.conversation) next.conversation = next.conversation->copyWith();
  set(std::move(next));
  co_await inTurn(awaitTranscript(std::move(transcript), placeholder, previous), previous);
}

// The earlier conversation is put back unless it was already working; in that case the current
// record stays.
void ThreadNotifier::dropPlaceholder(const Message& placeholder, const std::optional<Conversation>& previous) {
  ThreadState next = current();
  std::vector<Message> kept;
  for (const Message& m : next.messages)
    if (m.id != placeholder.id) kept.push_back(m);
  next.messages = MessageList(std::move(kept));
  if (previous && previous->status != ConversationStatus::working) next.conversation = previous;
  set(std::move(next));
}

// Yields the message to send, or nothing when the thread has gone or there is no transcript.
QCoro::Task<std::optional<Message>> ThreadNotifier::awaitTranscript(QCoro::Task<std::optional<QString>> transcript,
                                                                    Message placeholder,
                                                                    std::optional<Conversation> previous) {
  const Token t = token();
  std::optional<QString> text;
  std::exception_ptr failure;
  try {
    text = co_await std::move(transcript);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!t) co_return std::nullopt;
  if (failure || !text) {
    // No transcript leaves no trace of the voice message.
    dropPlaceholder(placeholder, previous);
    // Travels through inTurn() to the caller of sendVoice(); the turn is still released on the
    // way.
    if (failure) std::rethrow_exception(failure);
    co_return std::nullopt;
  }
  // Starts from the placeholder to keep its ids, so the text appears in the same row.
  Message message = placeholder;
  message.text = *text;
  message.delivery = Delivery::sending;
  replace(placeholder.id, [&message](Message) { return message; });
  co_return message;
}

// Chains sends through sendTail_: each takes the previous tail to wait on and leaves its own turn
// as the new tail. If voice message A is still being transcribed when text B is sent, B is ready
// at once but waits on A's turn, so A is issued first.
QCoro::Task<> ThreadNotifier::inTurn(QCoro::Task<std::optional<Message>> producer,
                                     std::optional<Conversation> previous) {
  const Token t = token();
  // The old tail must be read before it is replaced below, and both must happen before the first
  // co_await; otherwise a send would wait on itself, or two sends would wait on the same turn.
  const Future<> before = sendTail_.future();
  TurnRelease release{Completer<>()};
  sendTail_ = release.turn;
  std::optional<Message> message = co_await std::move(producer);
  co_await before;
  if (!message || !t) co_return;
  // The next send may go as soon as this one has been issued, not when it is answered.
  QCoro::Task<> delivery = deliver(*message, previous);
  release.turn.complete();
  co_await std::move(delivery);
}

// Sends one message and records the outcome twice: in UnsentMessages, whether or not the thread is
// still there, and in the state if it is.
QCoro::Task<> ThreadNotifier::deliver(Message message, std::optional<Conversation> previous) {
  const Token t = token();
  if (!t) co_return;
  QStringList mediaIds;
  for (const MediaRef& ref : message.media) mediaIds.append(ref.id);
  const std::optional<GeoPoint> at = hereForMessage(ref());
  // These are read before the wait, because afterwards the notifier and its ref may be gone.
  auto api = ref().read(conversationsApiProvider);
  auto sent = ref().read(afterMessageSentProvider);
  auto unsent = ref().read(unsentMessagesProvider);
  const QString clientId = message.clientId.value_or(QString());
  // A copy: the notifier may be gone when the answer comes.
  const QString conversationId = id_;
  // Stays empty when the send throws. That is what marks the failure below; the exception itself
  // goes no further.
  std::optional<Message> reply;
  try {
    reply = co_await api->send(conversationId, message.text, clientId, at, mediaIds);
  } catch (...) {
  }
  // Kept even when this thread's entry is gone meanwhile: it comes back failed, with its retry.
  if (reply) {
    unsent->forget(conversationId, clientId);
  } else {
    Message kept = message;
    kept.delivery = Delivery::failed;
    unsent->keep(conversationId, kept);
  }
  if (!t) co_return;
  if (reply) {
    ThreadState next = current();
    next.messages = ThreadReducer::upsert(next.messages, *reply);
    set(std::move(next));
    if (sent) sent();
    co_return;
  }
  replace(message.id, [](Message m) {
    m.delivery = Delivery::failed;
    return m;
  });
  // Puts back the conversation from before the send, unless it was already working then.
  if (previous && previous->status != ConversationStatus::working) {
    ThreadState next = current();
    next.conversation = previous;
    set(std::move(next));
  }
}

// Sends a failed message again under the same client id, so a success also removes its kept copy.
// It calls deliver() directly and so does not wait for queued sends.
QCoro::Task<> ThreadNotifier::retry(Message message) {
  if (!token() || message.delivery != Delivery::failed || !message.clientId) co_return;
  replace(message.id, [](Message m) {
    m.delivery = Delivery::sending;
    return m;
  });
  message.delivery = Delivery::sending;
  co_await deliver(message, current().conversation);
}

// Changes no state itself; the api's answer, or its exception, goes to the caller.
QCoro::Task<bool> ThreadNotifier::stop() {
  auto api = ref().read(conversationsApiProvider);
  co_return co_await api->stop(id_);
}

QCoro::Task<> ThreadNotifier::loadOlder() {
  const Token t = token();
  if (!t) co_return;
  ThreadState now = current();
  if (now.loadingOlder || !now.hasMore) co_return;
  // The page is asked for by the time of the first message that is not local. With local messages
  // alone there is no point to page back from.
  std::optional<QDateTime> before;
  for (const Message& m : now.messages)
    if (!m.isLocal()) {
      before = m.createdAt;
      break;
    }
  if (!before) co_return;
  // Published before the request, so that further calls return early while this one waits.
  now.loadingOlder = true;
  set(std::move(now));
  auto api = ref().read(conversationsApiProvider);
  std::optional<MessageList> page;
  try {
    page = co_await api->messages(id_, before);
  } catch (...) {
  }
  if (!t) co_return;
  ThreadState next = current();
  next.loadingOlder = false;
  // A failed page clears just the loading flag; hasMore stays true, so scrolling can try again.
  if (page) {
    next.messages = ThreadReducer::merge(next.messages, *page);
    next.hasMore = page->size() >= kPageSize;
  }
  set(std::move(next));
}

QCoro::Task<> ThreadNotifier::resolveCard(Message message, CardChoice choice, std::optional<QString> answer, bool save,
                                          std::optional<QString> username) {
  const Token t = token();
  // A card being resolved ignores further choices, which stops a double tap from sending two
  // answers.
  if (!t || current().resolving.contains(message.id)) co_return;
  {
    ThreadState next = current();
    next.resolving.insert(message.id);
    set(std::move(next));
  }
  auto api = ref().read(conversationsApiProvider);
  std::optional<Message> reply;
  std::exception_ptr failure;
  try {
    reply = co_await api->resolveCard(message.id, choice, answer, save, username);
  } catch (...) {
    failure = std::current_exception();
  }
  // The caller still learns of a failure when the thread has gone, but no state is touched.
  if (!t) {
    if (failure) std::rethrow_exception(failure);
    co_return;
  }
  ThreadState next = current();
  if (reply) {
    next.messages = ThreadReducer::upsert(next.messages, *reply);
    if (next.conversation && next.conversation->status == ConversationStatus::waiting)
      next.conversation = next.conversation->copyWith();
    set(next);
    // The answered card is published first, while its id is still in resolving, so listeners do
    // not see the old card free for another choice. The state is read again because they may have
    // changed it.
    next = current();
  }
  next.resolving.remove(message.id);
  set(std::move(next));
  if (failure) std::rethrow_exception(failure);
}

// Needs a card with a task id. The tasks api gives back no message, so on success the answered
// card is built here; on failure the card stays as it was and can be tried again.
QCoro::Task<> ThreadNotifier::handBack(Message message) {
  const Token t = token();
  if (!t || !message.card || !message.card->taskId || message.card->taskId->isEmpty()) co_return;
  if (current().resolving.contains(message.id)) co_return;
  {
    ThreadState next = current();
    next.resolving.insert(message.id);
    set(std::move(next));
  }
  const std::shared_ptr<TasksApi> tasks = ref().read(tasksApiProvider);
  std::exception_ptr failure;
  try {
    co_await tasks->handback(*message.card->taskId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!t) {
    if (failure) std::rethrow_exception(failure);
    co_return;
  }
  ThreadState next = current();
  next.resolving.remove(message.id);
  if (!failure) {
    const MessageCard& old = *message.card;
    // Copied field by field, with a new status and answer. A field added to MessageCard must be
    // added here too, or it is lost once the card is handed back.
    MessageCard card;
    card.kind = old.kind;
    card.title = old.title;
    card.detail = old.detail;
    card.options = old.options;
    card.toolkit = old.toolkit;
    card.url = old.url;
    card.taskId = old.taskId;
    card.secret = old.secret;
    card.site = old.site;
    card.askUsername = old.askUsername;
    card.action = old.action;
    card.alwaysAllows = old.alwaysAllows;
    card.email = old.email;
    card.signature = old.signature;
    card.signatureImage = old.signatureImage;
    card.payment = old.payment;
    card.media = old.media;
    card.status = CardStatus::answered;
    card.answer = QStringLiteral("done");
    Message answered = message;
    answered.card = card;
    next.messages = ThreadReducer::upsert(next.messages, answered);
    if (next.conversation && next.conversation->status == ConversationStatus::waiting)
      next.conversation = next.conversation->copyWith();
  }
  set(std::move(next));
  if (failure) std::rethrow_exception(failure);
}

void ThreadNotifier::applyEvent(const ThreadEvent& event) {
  if (!mounted() || !hasState()) return;
  // An event that names no conversation is taken as meant for this thread.
  if (event.conversationId && *event.conversationId != id_) return;
  if (event.type == QLatin1String("message.delta")) {
    takePiece(event.delta);
    return;
  }
  // current() applies buffered text first, so pieces that came before this event also land before
  // it.
  ThreadState next = current();
  if (event.type == QLatin1String("conversation.updated")) {
    // A record that is not an object would blank the conversation.
    if (!event.conversation) return;
    Conversation conversation = *event.conversation;
    // A record without an id is accepted; one with another id is ignored.
    if (!conversation.id.isEmpty() && conversation.id != id_) return;
    if (conversation.status == ConversationStatus::idle) next.streamingId.reset();
    next.conversation = std::move(conversation);
    set(std::move(next));
    return;
  }
  if (event.type == QLatin1String("conversation.deleted")) {
    next.deleted = true;
    next.streamingId.reset();
    set(std::move(next));
    return;
  }
  MessageList messages = ThreadReducer::applyEvent(next.messages, event, id_);
  // An event that changes nothing must not raise the revision.
  if (messages.sameAs(next.messages)) return;
  next.messages = std::move(messages);
  // The message has arrived whole, so it no longer counts as streaming.
  if (event.type == QLatin1String("message.updated") && event.message && next.streamingId == event.message->id)
    next.streamingId.reset();
  set(std::move(next));
}

const ThreadState& ThreadNotifier::current() {
  applyPending();
  return state();
}

// Joined, since a read of the event stream brings many pieces in one turn and each applied alone copies the
// whole reply so far and runs every listener.
void ThreadNotifier::takePiece(const MessageDelta& piece) {
  // The buffer holds pieces of one message, so a piece of another applies it first.
  if (pending_ && pending_->id != piece.id) applyPending();
  if (!pending_) {
    pending_ = piece;
    Scheduler::microtask([this, t = token()] {
      if (t) applyPending();
    });
    return;
  }
  // A reset drops the text buffered so far, and the flag stays set for later pieces: "Hel", then a
  // reset with "Hi", then " you" are applied as one reset with "Hi you".
  if (piece.reset) {
    pending_->delta = piece.delta;
    pending_->reset = true;
  } else {
    pending_->delta.append(piece.delta);
  }
}

void ThreadNotifier::applyPending() {
  if (!pending_) return;
  // Emptied before it is applied, because set() runs listeners that may come back here through
  // current() and would add the same text twice.
  const MessageDelta piece = *std::exchange(pending_, std::nullopt);
  applyPiece(piece);
}

void ThreadNotifier::applyPiece(const MessageDelta& piece) {
  ThreadState next = state();
  MessageList messages = ThreadReducer::appendDelta(next.messages, id_, piece.delta, piece.id, piece.reset);
  if (messages.sameAs(next.messages)) return;
  // With 12 messages, a first piece that adds the reply makes 13, so the revision rises. The next
  // piece for that id leaves 13 and counts as text only.
  const bool textOnly = next.streamingId == piece.id && messages.size() == next.messages.size();
  next.messages = std::move(messages);
  next.streamingId = piece.id;
  set(std::move(next), textOnly);
}

const Provider<std::shared_ptr<ThreadSeeds>> threadSeedsProvider =
    Provider<std::shared_ptr<ThreadSeeds>>("threadSeedsProvider", [](Ref& ref) {
      ref.watch(conversationsUidProvider);
      return std::make_shared<ThreadSeeds>();
    });

// Not disposed with a thread, so failed messages outlast its entry. A change of user id starts an
// empty store.
const Provider<std::shared_ptr<UnsentMessages>> unsentMessagesProvider =
    Provider<std::shared_ptr<UnsentMessages>>("unsentMessagesProvider", [](Ref& ref) {
      ref.watch(conversationsUidProvider);
      return std::make_shared<UnsentMessages>();
    });

// An entry goes once nothing uses it, which is why sendVoice() holds a keep-alive link.
const FamilyOf<NotifierProvider<ThreadNotifier>, QString> threadProvider =
    NotifierProvider<ThreadNotifier>::family<QString>("threadProvider").autoDispose();

// Watches the revision but reads the whole state, so its copy of a streaming reply's text can lag
// behind threadProvider until the next revision.
const FamilyOf<Provider<ThreadState>, QString> threadLayoutProvider =
    Provider<ThreadState>::family<QString>("threadLayoutProvider", [](Ref& ref, const QString& id) {
      ref.watch(threadProvider(id).select([](const ThreadState& s) { return s.revision; }));
      return ref.read(threadProvider(id));
    }).autoDispose();

const StateProvider<std::optional<QString>> openConversationIdProvider =
    StateProvider<std::optional<QString>>("openConversationIdProvider", [](Ref&) { return std::optional<QString>(); });

}  // namespace vemba
