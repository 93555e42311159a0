/*
 * Keeps the chat picker's state, filling it from the cache and the service and handing the picks
 * to the link on save. build reads the link once and leaves the first load to a microtask; retry,
 * setTab, search and the quiet timer all go through load, which raises generation_ so that answers
 * for an earlier list are dropped. loadMore appends under the current generation without raising
 * it. When the link brought no picked list, the pages shown are merged into the picks and
 * findPicked walks on until ready can be set. Coroutines that touch the notifier after a wait
 * check a lifetime guard first.
 */
#include "features/whatsapp/presentation/chat_picker_notifier.h"

#include "core/async/fire_and_log.h"
#include "core/async/scheduler.h"
#include "core/container/state_error.h"
#include "core/network/api_exception.h"
#include "features/whatsapp/data/followed_chats.h"
#include "features/whatsapp/data/wa_chat_cache.h"
#include "features/whatsapp/data/whatsapp_link_api.h"
#include "features/whatsapp/presentation/whatsapp_link_notifier.h"

namespace vemba {

namespace {

// Rethrows to get at the error's type: an ApiException with status 503 counts, everything else is
// false. The pointer must not be null, since rethrowing a null one is undefined.
bool isUnavailable(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return e.statusCode() == 503;
  } catch (...) {
  }
  return false;
}

}  // namespace

ChatPickerState ChatPickerNotifier::build() {
  const AsyncValue<WhatsAppLink> value = ref().read(whatsAppLinkProvider);
  if (!value.hasValue()) throw StateError(QStringLiteral("The chat picker needs the link first."));
  const WhatsAppLink& link = *value.value();
  api_ = ref().read(whatsAppLinkApiProvider);
  cache_ = ref().read(waChatCacheProvider);
  selectedChats_ = link.selectedChats;
  linkCarriesPicked_ = link.picked.has_value();
  // The kept pages' flags follow what the link says is followed.
  if (link.picked) {
    const QStringList keys = chatKeysOf(*link.picked);
    cache_->markSelected(QSet<QString>(keys.begin(), keys.end()));
  } else if (link.selectedChats == 0) {
    // No list but a count of zero still says that nothing is followed, so the kept flags are
    // cleared; with a higher count they stay as they are.
    cache_->markSelected({});
  }
  ref().onDispose([this] { reload_.cancel(); });
  // load reads and sets state(), and this build's state exists only once it is returned below, so
  // the loads wait a turn.
  Scheduler::microtask([this, alive = lifetime().guard()] {
    if (!alive) return;
    fireAndLog(retry(), QStringLiteral("[whatsapp] picker load"));
    fireAndLog(prefetchOther(), QStringLiteral("[whatsapp] picker prefetch"));
  });
  ChatPickerState state;
  state.picked = link.picked.value_or(QList<WaChat>());
  state.ready = linkCarriesPicked_;
  state.maxContacts = link.maxContacts;
  state.maxGroups = link.maxGroups;
  return state;
}

void ChatPickerNotifier::update(const std::function<void(ChatPickerState&)>& change) {
  ChatPickerState next = state();
  change(next);
  setState(std::move(next));
}

void ChatPickerNotifier::merge(const QList<WaChat>& chats) {
  if (linkCarriesPicked_) return;
  // touched_ goes along so that mergeFollowed can tell chats the user has toggled from the others;
  // no result means there is nothing to set.
  if (std::optional<QList<WaChat>> merged = mergeFollowed(state().picked, chats, touched_))
    update([&merged](ChatPickerState& s) { s.picked = std::move(*merged); });
}

QCoro::Task<WaChatPage> ChatPickerNotifier::fetch(WaTab tab, std::optional<QString> cursor, QString query) {
  // Copies held by the coroutine itself: the notifier may be gone when the page arrives, and its
  // members with it.
  auto api = api_;
  auto cache = cache_;
  const auto alive = lifetime().guard();
  WaChatPage page = co_await api->chats(tab, cursor, query);
  // Search results are never kept.
  if (query.isEmpty() && alive) cache->put(tab, page, cursor);
  co_return page;
}

QCoro::Task<> ChatPickerNotifier::load(bool quiet) {
  reload_.cancel();
  const int generation = ++generation_;
  const auto alive = lifetime().guard();
  const WaTab tab = state().tab;
  const QString query = state().query;
  bool cachedShown = false;
  if (!quiet && query.isEmpty()) {
    if (std::optional<WaChatPage> cached = cache_->page(tab)) {
      cachedShown = true;
      merge(cached->items);
      update([&cached](ChatPickerState& s) {
        s.items = cached->items;
        s.next = cached->next;
        s.loading = s.loadingMore = s.moreFailed = s.syncing = false;
        s.error = nullptr;
      });
    }
  }
  if (!cachedShown && !quiet)
    update([](ChatPickerState& s) {
      s.loading = true;
      s.loadingMore = s.moreFailed = false;
      s.error = nullptr;
    });
  std::optional<WaChatPage> page;
  std::exception_ptr failure;
  try {
    page = co_await fetch(tab, std::nullopt, query);
  } catch (...) {
    failure = std::current_exception();
  }
  // Example: load 3 is waiting when setTab starts load 4; the answer to 3 may still go into the
  // cache, but it no longer reaches the state.
  if (!alive || generation != generation_) co_return;
  if (page) {
    merge(page->items);
    update([&page](ChatPickerState& s) {
      s.items = page->items;
      s.next = page->next;
      s.syncing = page->syncing;
      s.loading = s.loadingMore = s.moreFailed = false;
    });
  } else if (cachedShown || (state().syncing && isUnavailable(failure))) {
    // A cached list stays up when its refresh fails. During the import a 503 also keeps the list,
    // and syncing stays set, so the timer below tries again.
    update([](ChatPickerState& s) { s.loading = false; });
  } else {
    update([&failure](ChatPickerState& s) {
      s.items.clear();
      s.next.reset();
      s.loading = s.syncing = false;
      s.error = failure;
    });
  }
  if (state().syncing)
    reload_ = Clock::current().startTimer(kQuietReload, [this, alive, generation] {
      if (alive && generation == generation_) fireAndLog(load(true), QStringLiteral("[whatsapp] picker reload"));
    });
}

QCoro::Task<> ChatPickerNotifier::retry() {
  const auto alive = lifetime().guard();
  co_await load(false);
  if (!alive || state().ready || state().error) co_return;
  co_await findPicked();
}

// ready is set only when walk returns true; a failure goes into error, and the screen's retry then
// runs load and this again.
QCoro::Task<> ChatPickerNotifier::findPicked() {
  auto api = api_;
  auto cache = cache_;
  const auto alive = lifetime().guard();
  std::exception_ptr failure;
  bool through = false;
  try {
    QCoro::Task<bool> walking = FollowedChats::walk(
        api, cache, selectedChats_, [this, alive](const WaChatPage& page) { if (alive) merge(page.items); }, alive);
    through = co_await std::move(walking);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive) co_return;
  if (failure) {
    update([&failure](ChatPickerState& s) {
      s.error = failure;
      s.loading = false;
    });
  } else if (through) {
    update([](ChatPickerState& s) { s.ready = true; });
  }
}

// fetch puts the page in the cache, which is all this is for: setTab then has a first page to show
// at once.
QCoro::Task<> ChatPickerNotifier::prefetchOther() {
  const WaTab shown = state().tab;
  const WaTab other = shown == WaTab::contacts ? WaTab::groups : WaTab::contacts;
  if (cache_->page(other)) co_return;
  try {
    co_await fetch(other, std::nullopt, QString());
  } catch (...) {
    // Only a head start: the tab loads on its own when shown.
  }
}

QCoro::Task<> ChatPickerNotifier::loadMore() {
  const ChatPickerState& now = state();
  if (!now.next || now.loading || now.loadingMore || now.moreFailed) co_return;
  const int generation = generation_;
  const auto alive = lifetime().guard();
  // Copied before update replaces the state that now refers to.
  const WaTab tab = now.tab;
  const QString query = now.query;
  const QString cursor = *now.next;
  update([](ChatPickerState& s) { s.loadingMore = true; });
  std::optional<WaChatPage> page;
  try {
    page = co_await fetch(tab, cursor, query);
  } catch (...) {
  }
  if (!alive || generation != generation_) co_return;
  if (!page) {
    update([](ChatPickerState& s) {
      s.loadingMore = false;
      // Blocks loadMore until retryMore clears it; otherwise the row that asks for more when it is
      // laid out would ask again after a failure.
      s.moreFailed = true;
    });
    co_return;
  }
  merge(page->items);
  update([&page](ChatPickerState& s) {
    s.items += page->items;
    s.next = page->next;
    s.loadingMore = false;
  });
}

QCoro::Task<> ChatPickerNotifier::retryMore() {
  update([](ChatPickerState& s) { s.moreFailed = false; });
  co_await loadMore();
}

void ChatPickerNotifier::toggle(const WaChat& chat) {
  std::optional<QList<WaChat>> next = toggledPick(state(), chat);
  if (!next) return;
  touched_.insert(chat.chatKey);
  update([&next](ChatPickerState& s) { s.picked = std::move(*next); });
}

void ChatPickerNotifier::setTab(WaTab tab) {
  if (tab == state().tab) return;
  update([tab](ChatPickerState& s) { s.tab = tab; });
  fireAndLog(load(false), QStringLiteral("[whatsapp] picker tab"));
}

void ChatPickerNotifier::search(const QString& text) {
  const QString query = text.trimmed();
  if (query == state().query) return;
  update([&query](ChatPickerState& s) { s.query = query; });
  fireAndLog(load(false), QStringLiteral("[whatsapp] picker search"));
}

// Call it only once ready is set: until then picked may lack chats already followed, and it is
// sent as the whole choice.
QCoro::Task<int> ChatPickerNotifier::save() {
  auto link = ref().read(whatsAppLinkProvider.notifier());
  QCoro::Task<int> saving = link->saveChats(chatKeysOf(state().picked));
  co_return co_await std::move(saving);
}

const NotifierProvider<ChatPickerNotifier> chatPickerProvider =
    NotifierProvider<ChatPickerNotifier>("chatPickerProvider").autoDispose();

}  // namespace vemba
