/*
 * Loads two server pictures of the signed-in user through one shared template and remembers which
 * memories were confirmed. PictureNotifier::build() makes the first load, while refresh() replaces
 * the state in place; both go through the fetch() that each concrete notifier supplies.
 * refreshKnowYou() takes both paths, invalidating the world and awaiting refresh() for the
 * profile.
 */
#include "features/profile/presentation/profile_providers.h"

#include "core/async/abort.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

template <class T>
QCoro::Task<T> PictureNotifier<T>::build() {
  const std::optional<QString> uid = this->ref().watch(currentUidProvider);
  std::shared_ptr<ProfileApi> base = this->ref().watch(profileApiProvider);
  // Signed out (also for the moment a sign-out takes): nothing is asked for.
  if (!uid) co_return T();
  auto api = std::make_shared<ProfileApi>(base->withAbort(this->ref().abortSignal()));
  QCoro::Task<T> fetched = fetch(api);
  co_return co_await std::move(fetched);
}

template <class T>
QCoro::Task<> PictureNotifier<T>::refresh() {
  if (!this->ref().read(currentUidProvider)) co_return;
  // Taken before the await and tested after it: once this build no longer stands, neither the late
  // value nor the late error is written.
  const auto alive = this->buildGuard();
  auto api = std::make_shared<ProfileApi>(this->ref().read(profileApiProvider)->withAbort(this->abortSignal()));
  std::exception_ptr failure;
  try {
    QCoro::Task<T> fetched = fetch(api);
    T value = co_await std::move(fetched);
    if (alive) this->setState(AsyncValue<T>::data(std::move(value)));
  } catch (...) {
    failure = std::current_exception();
  }
  // An aborted request ends here without a log line or an error state.
  if (!failure || !alive || isAborted(failure)) co_return;
  debugLog(QStringLiteral("[profile] refresh of ") + this->ref().name() + QStringLiteral(" failed: ") + errorText(failure));
  if (!this->hasState() || !this->state().hasValue()) this->setState(AsyncValue<T>::error(failure));
}

// The member bodies are defined here and not in the header, so other translation units link
// against these two instances.
template class PictureNotifier<Profile>;
template class PictureNotifier<World>;

QCoro::Task<Profile> ProfileNotifier::fetch(std::shared_ptr<ProfileApi> api) {
  QCoro::Task<Profile> got = api->get();
  co_return co_await std::move(got);
}

QCoro::Task<World> WorldNotifier::fetch(std::shared_ptr<ProfileApi> api) {
  QCoro::Task<World> got = api->world();
  co_return co_await std::move(got);
}

const NotifierProvider<ProfileNotifier> profileProvider = NotifierProvider<ProfileNotifier>("profileProvider").autoDispose();
const NotifierProvider<WorldNotifier> worldProvider = NotifierProvider<WorldNotifier>("worldProvider").autoDispose();

// The watched uid is discarded: watching it is what makes a change of user run this function again
// and yield an empty set.
const StateProvider<QSet<QString>> confirmedMemoriesProvider =
    StateProvider<QSet<QString>>("confirmedMemoriesProvider", [](Ref& ref) {
      (void)ref.watch(currentUidProvider);
      return QSet<QString>();
    });

QCoro::Task<> refreshKnowYou(Container* container) {
  container->invalidate(worldProvider);
  // Nothing shows the profile: there is nothing to refresh (the next watcher fetches it).
  if (!container->exists(profileProvider)) co_return;
  // The shared pointer keeps the notifier object alive across the await, even if its last watcher
  // leaves meanwhile.
  std::shared_ptr<ProfileNotifier> profile = container->read(profileProvider.notifier());
  co_await profile->refresh();
}

}  // namespace vemba
