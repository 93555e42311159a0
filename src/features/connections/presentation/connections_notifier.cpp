/*
 * Keeps the list of connections and the detail of one connection in step with the server while
 * loads and writes overlap. Writes to the same id queue in lanes, and a finished write gets a
 * sequence number. While a load is under way the writes are also kept in a journal and replayed
 * over the reply, so an older reply can't undo them. Detail loads count as loads of the list too,
 * and share their result with it. The last part opens phone, message and other addresses outside
 * the app.
 */
#include "features/connections/presentation/connections_notifier.h"

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/platform/platform_registry.h"
#include "core/platform/url_launcher.h"
#include "features/auth/domain/auth_providers.h"

namespace vemba {

namespace {

using ListValue = AsyncValue<ConnectionList>;
using DetailValue = AsyncValue<ConnectionDetail>;

Json about(const Connection& c) {
  return Json{{"person_id", c.id.toStdString()},
              {"kind", ConnectionKinds::wire(c.draft.kind).toStdString()},
              {"category", c.draft.category.toStdString()}};
}

Json personOnly(const QString& id) { return Json{{"person_id", id.toStdString()}}; }

// The comparison is case-sensitive: "work" is appended even when "Work" is there.
QStringList withCategory(QStringList categories, const QString& category) {
  if (!categories.contains(category)) categories.append(category);
  return categories;
}

}  // namespace

const QStringList& builtInCategories() {
  static const QStringList names{"Family & Friends",    "Household Staff",    "Fitness & Wellness",
                                 "Beauty & Grooming",   "Health & Care",      "Food & Dining",
                                 "Home Services",       "Transport & Travel", "Work & Professional",
                                 "Others"};
  return names;
}

// Waits for the earlier turns one after another. They are already running, so this takes no longer
// than the slowest of them.
QCoro::Task<> WriteLanes::Turn::wait() {
  for (const Future<void>& earlier : before_) {
    // An earlier write's failure is its caller's; this one goes out all the same.
    Future<void> previous = earlier;
    try {
      co_await previous;
    } catch (...) {
    }
  }
}

// The tail of an id is the newest turn that asked for it. Take update(a), merge(a, b), remove(b):
// the merge finds the update's future under a and becomes the tail of both a and b, so the remove
// waits for the merge. Nothing suspends in here, so turns queue in the order of the calls.
std::unique_ptr<WriteLanes::Turn> WriteLanes::enter(const QStringList& ids) {
  std::vector<Future<void>> before;
  // Finished turns need no waiting for; dropping them keeps the map from growing with every id
  // ever written.
  for (auto it = tails_.begin(); it != tails_.end();) it = it->isReady() ? tails_.erase(it) : std::next(it);
  for (const QString& id : ids)
    if (auto it = tails_.find(id); it != tails_.end()) before.push_back(*it);
  auto turn = std::make_unique<Turn>(std::move(before));
  // Inserted only after all look-ups, so a turn can't find its own future and wait for itself,
  // even if an id is given twice.
  for (const QString& id : ids) tails_.insert(id, turn->done());
  return turn;
}

// --- list ---

QCoro::Task<ConnectionList> ConnectionsNotifier::build() {
  // Signed out (also for the moment a sign-out takes): nothing to ask for.
  if (!ref().watch(currentUidProvider)) co_return ConnectionList();
  auto api = ref().watch(connectionsApiProvider);
  // A rebuild starts the journal and the load count afresh. seq_ and the fetch numbers run on, so
  // marks and numbers taken earlier still compare correctly.
  journal_.clear();
  loads_ = 0;
  // Taken before the request leaves. If seq_ is 4 here and a write makes it 5 during the wait, the
  // reply may lack write 5, so that one is replayed and write 4 is not.
  const std::uint64_t since = seq_;
  const std::uint64_t fetch = ++fetchesStarted_;
  const auto t = buildGuard();
  loadStarted();
  std::exception_ptr failure;
  try {
    ConnectionList list = co_await api->list();
    if (t) {
      fetchLanded_ = fetch;
      // Must come before loadEnded(), which may clear the journal that is replayed here.
      ConnectionList shown = withWritesSince(std::move(list), since);
      loadEnded();
      co_return shown;
    }
    // This build has been superseded: the journal and the counters belong to a newer one and stay
    // untouched.
    co_return list;
  } catch (...) {
    failure = std::current_exception();
  }
  // A failed load has to be counted off too, or loads_ would stay above zero and the journal would
  // keep growing.
  if (t) loadEnded();
  std::rethrow_exception(failure);
}

QCoro::Task<> ConnectionsNotifier::refresh() {
  const auto t = buildGuard();
  auto api = ref().read(connectionsApiProvider);
  const std::uint64_t since = seq_;
  // Fetches are numbered in the order they start. If 2 is slow and 3 lands first, fetchLanded_ is
  // 3 and the reply to 2 is dropped, since 2 > 3 is false.
  const std::uint64_t fetch = ++fetchesStarted_;
  loadStarted();
  std::exception_ptr failure;
  try {
    ConnectionList list = co_await api->list();
    if (!t) co_return;
    // A later load landed first: this reply is older than what is shown.
    if (fetch > fetchLanded_) {
      fetchLanded_ = fetch;
      setState(ListValue::data(withWritesSince(std::move(list), since)));
    }
    loadEnded();
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!t) co_return;
  loadEnded();
  // A failed refresh leaves a list that is already held as it is and doesn't rethrow; the error
  // becomes the state only when there is no value.
  if (!hasState() || !state().hasValue()) setState(ListValue::error(failure));
}

void ConnectionsNotifier::loadEnded() {
  // With no load under way, nothing older than the held list can land any more.
  if (--loads_ <= 0) {
    loads_ = 0;
    journal_.clear();
  }
}

// Works on its own copy of the list. A known connection is replaced where it stands, a new one
// goes to the front, and its category is added if missing. Removing an id that isn't there changes
// nothing, so a change the server's reply already contains can be applied again without harm.
ConnectionList ConnectionsNotifier::applied(ConnectionList list, const std::variant<Put, Removed, Categories>& change) {
  if (const auto* put = std::get_if<Put>(&change)) {
    const Connection& c = put->connection;
    auto it = std::find_if(list.items.begin(), list.items.end(), [&c](const Connection& x) { return x.id == c.id; });
    if (it != list.items.end())
      *it = c;
    else
      list.items.prepend(c);
    list.categories = withCategory(std::move(list.categories), c.draft.category);
  } else if (const auto* removed = std::get_if<Removed>(&change)) {
    list.items.removeIf([&removed](const Connection& x) { return x.id == removed->id; });
  } else if (const auto* categories = std::get_if<Categories>(&change)) {
    list.categories = categories->names;
  }
  return list;
}

// Replays in the order of writing, so a put followed by a removal of the same id ends as removed.
ConnectionList ConnectionsNotifier::withWritesSince(ConnectionList fetched, std::uint64_t since) const {
  for (const Write& w : journal_)
    if (w.seq > since) fetched = applied(std::move(fetched), w.change);
  return fetched;
}

// The number rises even when no load is running, so that a mark taken later lies above this write.
// When the state isn't plain data it is left alone, and a running load picks the change up from
// the journal.
void ConnectionsNotifier::record(std::variant<Put, Removed, Categories> change) {
  ++seq_;
  if (loads_ > 0) journal_.push_back(Write{seq_, change});
  if (hasState() && state().isData()) setState(ListValue::data(applied(*state().value(), change)));
}

// The detail notifier holds this object by shared pointer and can call in after it was unmounted.
void ConnectionsNotifier::put(const Connection& connection) {
  if (!mounted()) return;
  record(Put{connection});
}

// Looks only in the journal, so the answer holds only while the caller's own load is still
// counted; once the last load ends the journal is empty. Category changes don't count.
bool ConnectionsNotifier::writtenSince(const QString& id, std::uint64_t mark) const {
  for (const Write& w : journal_) {
    if (w.seq <= mark) continue;
    if (const auto* put = std::get_if<Put>(&w.change); put && put->connection.id == id) return true;
    if (const auto* removed = std::get_if<Removed>(&w.change); removed && removed->id == id) return true;
  }
  return false;
}

std::optional<Connection> ConnectionsNotifier::held(const QString& id) const {
  if (!hasState() || !state().hasValue()) return std::nullopt;
  for (const Connection& c : state().value()->items)
    if (c.id == id) return c;
  return std::nullopt;
}

// Takes no lane, because a new connection has no id to queue under yet.
QCoro::Task<Connection> ConnectionsNotifier::add(ConnectionDraft draft) {
  auto api = ref().read(connectionsApiProvider);
  auto analytics = ref().read(analyticsProvider);
  const auto t = buildGuard();
  Connection added = co_await api->add(draft);
  track(*analytics, QStringLiteral("person_added"), about(added));
  if (t) put(added);
  co_return added;
}

// The parameters are taken by value because the coroutine still needs them after its waits. The
// guard is taken before queueing, so a rebuild during the wait in the lane also keeps the result
// out of the new list.
QCoro::Task<Connection> ConnectionsNotifier::update(QString id, std::optional<ConnectionDraft> draft, Json fields) {
  auto api = ref().read(connectionsApiProvider);
  const auto t = buildGuard();
  // The turn is a local of the whole coroutine, so it outlives the request that later writes to
  // this id must wait for.
  auto turn = lanes_.enter({id});
  co_await turn->wait();
  Connection changed = co_await api->update(id, draft, fields);
  if (t) put(changed);
  co_return changed;
}

QCoro::Task<Connection> ConnectionsNotifier::edit(QString id, ConnectionDraft draft) {
  // Fetched before the wait, so nothing after it needs ref(), which belongs to a notifier that may
  // be gone by then.
  auto analytics = ref().read(analyticsProvider);
  Connection changed = co_await update(id, draft, Json::object());
  track(*analytics, QStringLiteral("person_edited"), about(changed));
  co_return changed;
}

QCoro::Task<Connection> ConnectionsNotifier::setDisconnected(QString id, bool value) {
  auto analytics = ref().read(analyticsProvider);
  Json fields = Json::object();
  fields["disconnected"] = value;
  Connection changed = co_await update(id, std::nullopt, std::move(fields));
  track(*analytics, value ? QStringLiteral("person_disconnected") : QStringLiteral("person_reconnected"),
        about(changed));
  co_return changed;
}

QCoro::Task<Connection> ConnectionsNotifier::dismissSuggestion(QString id) {
  auto analytics = ref().read(analyticsProvider);
  Json fields = Json::object();
  fields["suggestionDismissed"] = true;
  Connection changed = co_await update(id, std::nullopt, std::move(fields));
  track(*analytics, QStringLiteral("person_suggestion_dismissed"), about(changed));
  co_return changed;
}

QCoro::Task<Connection> ConnectionsNotifier::merge(QString id, QString fromId) {
  auto api = ref().read(connectionsApiProvider);
  auto analytics = ref().read(analyticsProvider);
  const auto t = buildGuard();
  // Enters the lanes of both ids at once, so the merge follows earlier writes to either and later
  // writes to either follow it.
  auto turn = lanes_.enter({id, fromId});
  co_await turn->wait();
  Connection merged = co_await api->merge(id, fromId);
  track(*analytics, QStringLiteral("person_merged"), about(merged));
  if (t) {
    // Recorded as a write of its own, so a list reply from before the merge can't bring the
    // absorbed connection back.
    record(Removed{fromId});
    put(merged);
  }
  co_return merged;
}

QCoro::Task<> ConnectionsNotifier::remove(QString id) {
  auto api = ref().read(connectionsApiProvider);
  auto analytics = ref().read(analyticsProvider);
  const auto t = buildGuard();
  // Earlier updates of this connection finish first, whether they succeed or fail, so none of them
  // is sent after the removal.
  auto turn = lanes_.enter({id});
  co_await turn->wait();
  co_await api->remove(id);
  track(*analytics, QStringLiteral("person_deleted"), personOnly(id));
  if (t) record(Removed{id});
}

QCoro::Task<> ConnectionsNotifier::addCategory(QString name) {
  auto api = ref().read(connectionsApiProvider);
  const auto t = buildGuard();
  QStringList categories = co_await api->addCategory(name.trimmed());
  if (!t) co_return;
  if (hasState() && state().isData()) {
    // The reply replaces the whole set of categories instead of adding one name.
    record(Categories{categories});
  } else {
    ++seq_;
    // A load under way lays these names over its reply when it lands, just as for changes that go
    // through record().
    if (loads_ > 0) journal_.push_back(Write{seq_, Categories{categories}});
    // The list had no value: the categories stand alone, with no items.
    if (!hasState() || !state().hasValue()) setState(ListValue::data(ConnectionList{categories, {}}));
  }
}

const Provider<QStringList> connectionCategoriesProvider("connectionCategoriesProvider", [](Ref& ref) {
  const ListValue list = ref.watch(connectionsProvider);
  // An empty set of categories counts as none, so the built-in names also show while the list is
  // loading or signed out.
  if (list.hasValue() && !list.value()->categories.isEmpty()) return list.value()->categories;
  return builtInCategories();
});

// --- detail ---

QCoro::Task<ConnectionDetail> ConnectionDetailNotifier::build() {
  // Both watches are there only to rebuild the detail when the user or the API changes; load()
  // reads the API itself.
  ref().watch(currentUidProvider);
  ref().watch(connectionsApiProvider);
  co_return co_await load();
}

QCoro::Task<ConnectionDetail> ConnectionDetailNotifier::load() {
  auto api = ref().read(connectionsApiProvider);
  const auto t = buildGuard();
  // Reading the provider would create it, so without this test opening a detail would also start a
  // fetch of the whole list.
  std::shared_ptr<ConnectionsNotifier> list =
      ref().exists(connectionsProvider) ? ref().read(connectionsProvider.notifier()) : nullptr;
  // Counting this as a load of the list makes the list journal its writes from now on, which
  // writtenSince() relies on below.
  const std::uint64_t mark = list ? list->beginLoad() : 0;
  std::exception_ptr failure;
  std::optional<ConnectionDetail> loaded;
  try {
    loaded = co_await api->get(id_);
  } catch (...) {
    failure = std::current_exception();
  }
  // The list may have been rebuilt meanwhile (another user); its own count starts again then.
  struct EndLoad {
    // The destructor runs as the coroutine leaves, on return or rethrow alike. By then
    // writtenSince() has read the journal, which endLoad() may clear.
    std::shared_ptr<ConnectionsNotifier> list;
    ~EndLoad() {
      if (list && list->mounted()) list->endLoad();
    }
  } end{list};
  if (failure) std::rethrow_exception(failure);
  ConnectionDetail detail = std::move(*loaded);
  if (!t || !list) co_return detail;
  // A write to this connection landed while the page loaded: the write's copy is the newer one.
  if (list->writtenSince(id_, mark)) {
    // If the write was a removal the list holds no copy, and the fetched one stays.
    if (auto newer = list->held(id_)) detail.connection = *newer;
  } else {
    list->put(detail.connection);
  }
  co_return detail;
}

QCoro::Task<> ConnectionDetailNotifier::refresh() {
  const auto t = buildGuard();
  std::exception_ptr failure;
  try {
    ConnectionDetail detail = co_await load();
    if (t) setState(DetailValue::data(std::move(detail)));
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!t) co_return;
  if (!hasState() || !state().hasValue()) setState(DetailValue::error(failure));
}

QString ConnectionDetailNotifier::handoffSummary(ConnectionChannel channel) {
  switch (channel) {
    case ConnectionChannel::call: return QStringLiteral("Call opened on your phone.");
    case ConnectionChannel::sms: return QStringLiteral("SMS opened with your message. Sending is up to you.");
    case ConnectionChannel::whatsapp: break;
  }
  return QStringLiteral("WhatsApp opened with your message. Sending is up to you.");
}

QCoro::Task<> ConnectionDetailNotifier::logHandoff(std::optional<ConnectionActivity> activity,
                                                   ConnectionChannel channel, QString message) {
  auto api = ref().read(connectionsApiProvider);
  auto analytics = ref().read(analyticsProvider);
  const auto t = buildGuard();
  // Copied so that the code after the first wait doesn't read a member of a notifier that may be
  // gone.
  const QString id = id_;
  co_await api->log(id, message, handoffSummary(channel));
  track(*analytics, QStringLiteral("person_handoff_opened"),
        Json{{"person_id", id.toStdString()},
             {"channel", ConnectionChannels::wire(channel).toStdString()},
             {"answering", true}});
  // Stands before the guard check, so the activity is dismissed even if the page was closed
  // meanwhile. It is skipped when log() throws.
  if (activity && activity->awaitsReview()) co_await api->setDismissed(activity->id);
  if (!t) co_return;
  co_await refresh();
}

QCoro::Task<QString> ConnectionDetailNotifier::ask(QString text, QString clientId) {
  auto api = ref().read(connectionsApiProvider);
  auto analytics = ref().read(analyticsProvider);
  const auto t = buildGuard();
  const QString id = id_;
  QString conversation = co_await api->ask(id, text, clientId);
  track(*analytics, QStringLiteral("person_asked_vemba"), personOnly(id));
  // refresh() keeps load failures to itself, so the caller gets its conversation even if the
  // reload fails.
  if (t) co_await refresh();
  co_return conversation;
}

// --- leaving the app ---

namespace {

// QUrl gives the scheme in lower case, so "TEL:" matches as well. Other schemes go straight to
// open().
bool needsHandlerCheck(const QUrl& url) {
  return url.scheme() == QLatin1String("tel") || url.scheme() == QLatin1String("sms");
}

}  // namespace

const Provider<std::shared_ptr<UrlLauncher>> handoffUrlLauncherProvider(
    "handoffUrlLauncherProvider", [](Ref&) { return PlatformRegistry::global().find<UrlLauncher>(); });

const Provider<HandoffLauncher> handoffLauncherProvider("handoffLauncherProvider", [](Ref& ref) {
  std::shared_ptr<UrlLauncher> launcher = ref.watch(handoffUrlLauncherProvider);
  // The launcher is captured in the closure, not copied into the coroutine frame, so the
  // HandoffLauncher must live until the returned task ends.
  return HandoffLauncher([launcher](QUrl url) -> QCoro::Task<HandoffLaunch> {
    if (!launcher) co_return HandoffLaunch::failed;
    // Most desktops have no application for phone calls or texts: ask before handing the address on.
    if (needsHandlerCheck(url)) {
      const bool handled = co_await launcher->canOpen(url);
      // Kept apart from failed, so a caller can tell a missing application from one that didn't
      // open.
      if (!handled) co_return HandoffLaunch::noHandler;
    }
    const bool opened = co_await launcher->open(url, LaunchMode::externalApplication);
    co_return opened ? HandoffLaunch::opened : HandoffLaunch::failed;
  });
});

const NotifierProvider<ConnectionsNotifier> connectionsProvider =
    NotifierProvider<ConnectionsNotifier>("connectionsProvider");

// Each id has its own notifier, dropped when nobody listens any more. That can happen in the
// middle of a request, hence the guard checks after the waits.
const FamilyOf<NotifierProvider<ConnectionDetailNotifier>, QString> connectionDetailProvider =
    NotifierProvider<ConnectionDetailNotifier>::family<QString>("connectionDetailProvider").autoDispose();

}  // namespace vemba
