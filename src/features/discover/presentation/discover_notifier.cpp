/*
 * Loads the feed and flips an idea's saved mark before the server has answered. toggleSave()
 * changes the state, awaits the request, then either reports the event or puts the mark back;
 * inFlight_ holds the id in between.
 */
#include "features/discover/presentation/discover_notifier.h"

#include "core/platform/clipboard.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

namespace {

using FeedValue = AsyncValue<DiscoverFeed>;

}  // namespace

QCoro::Task<DiscoverFeed> DiscoverNotifier::build() {
  // The value is not used: watching it makes the feed load again for another user.
  ref().watch(currentUidProvider);
  auto api = ref().watch(discoverApiProvider);
  co_return co_await api->feed();
}

QCoro::Task<> DiscoverNotifier::refresh() {
  ref().invalidateSelf();
  auto self = ref();
  try {
    co_await self.future(discoverProvider);
  } catch (...) {
    // The failed load is the entry's error state, which the page shows.
  }
}

QCoro::Task<> DiscoverNotifier::toggleSave(QString id) {
  if (!hasState() || !state().hasValue()) co_return;
  if (inFlight_.contains(id)) co_return;
  inFlight_.insert(id);
  const bool target = !state().value()->isSaved(id);
  setState(FeedValue::data(state().value()->withSaved(id, target)));
  // Fetched before the wait, because the notifier may be disposed by the time it ends.
  auto api = ref().read(discoverApiProvider);
  auto reporter = ref().read(discoverReporterProvider);
  const Lifetime::Guard alive = lifetime().guard();
  std::exception_ptr failure;
  try {
    if (target)
      co_await api->save(id);
    else
      co_await api->unsave(id);
  } catch (...) {
    failure = std::current_exception();
  }
  // A disposed notifier must not touch its set or state any more, but the caller still gets the
  // failure.
  if (!alive) {
    if (failure) std::rethrow_exception(failure);
    co_return;
  }
  inFlight_.remove(id);
  if (failure) {
    // Undone on the state as it is now, so toggles of other ids made during the wait survive.
    if (hasState() && state().hasValue()) setState(FeedValue::data(state().value()->withSaved(id, !target)));
    std::rethrow_exception(failure);
  }
  DiscoverEvent event;
  event.kind = target ? DiscoverEventKind::save : DiscoverEventKind::unsave;
  event.idea = id;
  reporter->report(std::move(event));
}

const Provider<DiscoverSharer> discoverSharerProvider = Provider<DiscoverSharer>("discoverSharerProvider", [](Ref& ref) {
  // The desktop has no share sheet the app can reach: the text goes to the clipboard and the
  // page says so.
  std::shared_ptr<Clipboard> clipboard = ref.watch(clipboardProvider);
  return DiscoverSharer([clipboard](QString text, std::optional<QRect>) -> QCoro::Task<> {
    clipboard->setText(text);
    co_return;
  });
});

const NotifierProvider<DiscoverNotifier> discoverProvider =
    NotifierProvider<DiscoverNotifier>("discoverProvider").autoDispose();

}  // namespace vemba
