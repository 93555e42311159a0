/*
 * Holds the conversation list and keeps it in step with the server. build loads it once the user
 * is admitted and is started again by the providers it watches; refresh replaces the list without
 * passing through loading. rename and deleteConversation ask the server first and then edit the
 * held list through upsert and remove. A guard taken before each of these requests keeps a late
 * reply from touching the state of a newer build.
 */
#include "features/conversations/presentation/conversations_notifier.h"

#include "core/async/abort.h"
#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "features/conversations/data/conversations_api.h"
#include "features/conversations/domain/thread_reducer.h"

namespace vemba {

namespace {

// Ends, as Aborted, once the build that waits is replaced or disposed; until then the list is loading.
QCoro::Task<> untilReplaced(AbortSignal signal) {
  Completer<> replaced;
  AbortRegistration registration = signal.onAbort([replaced]() mutable {
    // Put off to a microtask, so the waiting build does not resume in the middle of the abort
    // callbacks.
    Scheduler::microtask([replaced]() mutable { replaced.completeError(Aborted()); });
  });
  co_await replaced.future();
}

}  // namespace

QCoro::Task<QList<Conversation>> ConversationsNotifier::build() {
  // The value is not used, but the watch is needed: a switch from one user to another leaves the
  // admitted flag at true, and would otherwise not reload the list.
  ref().watch(conversationsUidProvider);
  const bool admitted = ref().watch(conversationsAdmittedProvider);
  auto api = ref().watch(conversationsApiProvider);
  // This wait ends by throwing, never by going on to the fetch. When admission turns true, the
  // watch above starts a new build, and that one loads the list.
  if (!admitted) co_await untilReplaced(ref().abortSignal());
  co_return co_await api->list();
}

QCoro::Task<> ConversationsNotifier::refresh() {
  const auto t = buildGuard();
  // Unlike build, a refresh does not wait for admission; it completes with nothing done.
  if (!ref().read(conversationsAdmittedProvider)) co_return;
  auto api = ref().read(conversationsApiProvider);
  try {
    QList<Conversation> list = co_await api->list();
    if (!t) co_return;
    setState(AsyncValue<QList<Conversation>>::data(std::move(list)));
  } catch (...) {
    if (!t) co_return;
    // With a list already held the failure is dropped and the old list stays.
    if (!hasState() || !state().hasValue()) setState(AsyncValue<QList<Conversation>>::error(std::current_exception()));
  }
}

void ConversationsNotifier::upsert(const Conversation& conversation) {
  // A value kept while another user's list loads is not this user's list.
  if (!mounted() || !hasState() || !state().isData()) return;
  setState(AsyncValue<QList<Conversation>>::data(ThreadReducer::upsertConversation(*state().value(), conversation)));
}

void ConversationsNotifier::remove(const QString& id) {
  if (!mounted() || !hasState() || !state().isData()) return;
  setState(AsyncValue<QList<Conversation>>::data(ThreadReducer::removeConversation(*state().value(), id)));
}

QCoro::Task<> ConversationsNotifier::rename(QString id, QString title) {
  const auto t = buildGuard();
  auto api = ref().read(conversationsApiProvider);
  Conversation renamed = co_await api->rename(id, title);
  // The conversation returned by the server goes into the list, not the title that was passed in.
  // A failed request throws before this point.
  if (t) upsert(renamed);
}

QCoro::Task<> ConversationsNotifier::deleteConversation(QString id) {
  const auto t = buildGuard();
  auto api = ref().read(conversationsApiProvider);
  co_await api->deleteConversation(id);
  if (t) remove(id);
}

const NotifierProvider<ConversationsNotifier> conversationsProvider =
    NotifierProvider<ConversationsNotifier>("conversationsProvider");

}  // namespace vemba
