/*
 * Keeps a settings list right while fetches and local changes overlap. Fetches run through
 * fetchOnce(), which notes the latest change number before asking, and settle() lays later changes
 * over the reply. put() and removeWith() pass their change to record() and then apply it to the
 * shown list, so the counters, open_ and journal_ have to be kept in step.
 */
#include "features/settings/presentation/list_notifier.h"

#include <algorithm>

#include "core/async/abort.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

template <class T>
QCoro::Task<QList<T>> ListNotifier<T>::build() {
  // Fetches of an earlier build are not settled, so their entries would stay in open_ and hold the
  // journal back. The counters run on, which keeps old fetch numbers from being used again.
  open_.clear();
  journal_.clear();
  const std::optional<QString> uid = this->ref().watch(currentUidProvider);
  // Signed out (also for the moment a sign-out takes): nothing is asked for.
  if (!uid) co_return List();
  auto api = std::make_shared<SettingsApi>(this->ref().watch(settingsApiProvider)->withAbort(this->ref().abortSignal()));
  QCoro::Task<std::optional<List>> fetched = fetchOnce(api);
  std::optional<List> list = co_await std::move(fetched);
  // Dropped by the container unless this build still stands.
  co_return list ? List(*list) : current();
}

template <class T>
QCoro::Task<> ListNotifier<T>::refresh() {
  if (!this->ref().read(currentUidProvider)) co_return;
  auto api = std::make_shared<SettingsApi>(this->api()->withAbort(this->abortSignal()));
  const auto alive = this->buildGuard();
  std::exception_ptr failure;
  try {
    QCoro::Task<std::optional<List>> fetched = fetchOnce(api);
    std::optional<List> list = co_await std::move(fetched);
    // An empty result means a newer reply has already landed, so the state stays as it is.
    if (alive && list) write(std::move(*list));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || !alive || isAborted(failure)) co_return;
  debugLog(QStringLiteral("[settings] refresh of ") + this->ref().name() + QStringLiteral(" failed: ") + errorText(failure));
  if (!this->hasState() || !this->state().hasValue()) this->setState(AsyncValue<List>::error(failure));
}

template <class T>
void ListNotifier<T>::put(T item) {
  Change change;
  change.put = std::move(item);
  record(change);
  write(applied(current(), change));
}

template <class T>
QCoro::Task<> ListNotifier<T>::removeWith(QString id, Remove action) {
  std::shared_ptr<SettingsApi> api = this->api();
  // Taken before the await: afterwards the uid could already be another user's.
  const Owner asked = owner();
  co_await ((*api).*action)(id);
  if (!owns(asked)) co_return;
  Change change;
  change.removed = id;
  // Recorded once the server has agreed. A fetch that began earlier may still list the item, and
  // the journal then removes it from that reply too.
  record(change);
  write(applied(current(), change));
}

template <class T>
typename ListNotifier<T>::Owner ListNotifier<T>::owner() {
  // The guard covers the entry's lifetime, not one build, so a rebuild for the same user does not
  // disown a running call.
  return Owner{this->lifetime().guard(), this->ref().read(currentUidProvider)};
}

template <class T>
bool ListNotifier<T>::owns(const Owner& owner) {
  return owner.life && this->ref().read(currentUidProvider) == owner.uid;
}

template <class T>
QList<T> ListNotifier<T>::current() const {
  // Loading or failed counts as an empty list, so a put() at that moment shows a list of one item.
  return this->hasState() && this->state().hasValue() ? *this->state().value() : List();
}

template <class T>
QCoro::Task<std::optional<QList<T>>> ListNotifier<T>::fetchOnce(std::shared_ptr<SettingsApi> api) {
  const auto alive = this->buildGuard();
  const std::uint64_t number = ++fetches_;
  // Must be entered before the request starts, or a change made while it runs would not be
  // journaled.
  open_.append(OpenFetch{number, changes_});
  std::optional<List> reply;
  std::exception_ptr failure;
  try {
    QCoro::Task<List> fetched = fetch(api);
    reply = co_await std::move(fetched);
  } catch (...) {
    // Held back so that settle() also closes the entry of a failed fetch; it is raised again
    // afterwards.
    failure = std::current_exception();
  }
  // A rebuild (or disposal) started afresh: this fetch is none of its business.
  std::optional<List> out = alive ? settle(number, std::move(reply)) : std::nullopt;
  if (failure) std::rethrow_exception(failure);
  co_return out;
}

template <class T>
std::optional<QList<T>> ListNotifier<T>::settle(std::uint64_t fetch, std::optional<List> reply) {
  std::uint64_t since = changes_;
  for (qsizetype i = 0; i < open_.size(); ++i) {
    if (open_[i].number != fetch) continue;
    since = open_[i].since;
    open_.removeAt(i);
    break;
  }
  std::optional<List> out;
  // If fetch 7 has landed, a late reply to fetch 6 is dropped here.
  if (reply && fetch > landed_) {
    landed_ = fetch;
    out = std::move(reply);
    for (const Change& change : journal_)
      if (change.number > since) out = applied(std::move(*out), change);
  }
  // Only changes some fetch still under way began before are kept.
  std::uint64_t oldest = changes_;
  // With changes_ at 9 and open fetches that began at 4 and 6, oldest is 4 and changes 5 to 9
  // stay. With none open, the journal empties.
  for (const OpenFetch& o : open_) oldest = std::min(oldest, o.since);
  journal_.removeIf([oldest](const Change& change) { return change.number <= oldest; });
  return out;
}

template <class T>
void ListNotifier<T>::record(Change change) {
  change.number = ++changes_;
  if (!open_.isEmpty()) journal_.append(std::move(change));
}

template <class T>
void ListNotifier<T>::write(List list) {
  this->setState(AsyncValue<List>::data(std::move(list)));
}

template <class T>
QList<T> ListNotifier<T>::applied(List list, const Change& change) {
  if (!change.put) {
    list.removeIf([&change](const T& item) { return idOf(item) == change.removed; });
    return list;
  }
  const QString id = idOf(*change.put);
  for (T& item : list) {
    if (idOf(item) != id) continue;
    item = *change.put;
    return list;
  }
  list.prepend(*change.put);
  return list;
}

// The template bodies are in this .cpp, so a new item type needs its own line here to link.
template class ListNotifier<Memory>;
template class ListNotifier<Routine>;
template class ListNotifier<Rule>;
template class ListNotifier<SavedPassword>;
template class ListNotifier<SavedSession>;

}  // namespace vemba
