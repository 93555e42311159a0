/*
 * Keeps the list of calls and each opened call in step with the server while pushed changes arrive
 * between fetches. Fetches are numbered as they start, so that a refresh can drop a reply older
 * than one that has already landed. The list also numbers its local edits and replays those made
 * during a fetch on top of the reply; the single call merges the last pushed record in the same
 * way. An opened call fetches itself again when it finishes and while it awaits its summary.
 * Deleting a call or its recording goes to the server first and then updates the list, if there is
 * one.
 */
#include "features/calls/presentation/calls_notifier.h"

#include <algorithm>

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/async/fire_and_log.h"
#include "core/network/api_exception.h"
#include "core/network/connection_supervisor.h"
#include "features/auth/domain/auth_providers.h"
#include "features/calls/data/calls_api.h"
#include "features/calls/domain/call_words.h"

namespace vemba {

namespace {

using CallList = AsyncValue<QList<PhoneCall>>;
using OneCall = AsyncValue<PhoneCall>;

Json callProperties(const QString& id) {
  Json properties = Json::object();
  properties["call_id"] = id.toStdString();
  return properties;
}

}  // namespace

// A call already held is merged where it stands. A new one is put in front and then sorted newest
// first, so 9:30 lands between 10:00 and 9:00; the stable sort keeps it ahead of a call with the
// same start time. A deleted record takes the call out instead.
QList<PhoneCall> upsertCall(QList<PhoneCall> calls, const PhoneCall& call) {
  if (call.isDeleted()) return withoutCall(std::move(calls), call.id);
  for (PhoneCall& held : calls) {
    if (held.id == call.id) {
      held = held.updatedBy(call);
      return calls;
    }
  }
  calls.prepend(call);
  std::stable_sort(calls.begin(), calls.end(),
                   [](const PhoneCall& a, const PhoneCall& b) { return a.startedAt > b.startedAt; });
  return calls;
}

QList<PhoneCall> withoutCall(QList<PhoneCall> calls, const QString& id) {
  calls.removeIf([&id](const PhoneCall& call) { return call.id == id; });
  return calls;
}

// Runs again when the user or the API changes, because both are watched. Signed out, the list is
// empty and nothing is fetched.
QCoro::Task<QList<PhoneCall>> CallsNotifier::build() {
  journal_.clear();
  if (!ref().watch(currentUidProvider)) co_return QList<PhoneCall>();
  ref().watch(callsApiProvider);
  try {
    if (auto lifecycle = ref().read(appLifecycleProvider)) {
      // The subscription is shared so that the dispose callback can hold it. It must be cancelled
      // there: the listener captures this, and each further build adds a new one.
      auto resumes = std::make_shared<Broadcast<AppLifecycleState>::Subscription>(
          lifecycle->changes().listen([this](const AppLifecycleState& state) {
            if (state == AppLifecycleState::resumed) fireAndLog(refresh(), QStringLiteral("calls refresh"));
          }));
      ref().onDispose([resumes] { resumes->cancel(); });
    }
  } catch (const std::exception&) {
    // Without lifecycle events the list loads again only after a resync.
  }
  const auto t = buildGuard();
  // Read before the await, so edits made while the fetch runs have higher numbers and are replayed
  // on its result.
  const std::uint64_t since = edits_;
  const std::uint64_t fetch = ++fetchesStarted_;
  // this-> is needed because the local number `fetch` hides the method's name.
  QList<PhoneCall> calls = co_await this->fetch();
  if (t) fetchLanded_ = fetch;
  co_return withEditsSince(std::move(calls), since);
}

// Only a 404 counts as an empty list. Any other failure reaches the caller with its original type.
QCoro::Task<QList<PhoneCall>> CallsNotifier::fetch() {
  std::shared_ptr<CallsApi> api = ref().read(callsApiProvider);
  std::exception_ptr failure;
  try {
    co_return co_await api->list();
  } catch (const ApiException& e) {
    // No calls at all yet.
    if (e.statusCode() == 404) co_return QList<PhoneCall>();
    failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  std::rethrow_exception(failure);
}

// Replaces the list without a loading state. If fetches 4 and 5 overlap and 5 lands first, reply 4
// is dropped.
QCoro::Task<> CallsNotifier::refresh() {
  if (!ref().read(currentUidProvider)) co_return;
  const auto t = buildGuard();
  const std::uint64_t since = edits_;
  const std::uint64_t fetch = ++fetchesStarted_;
  std::exception_ptr failure;
  try {
    QList<PhoneCall> calls = co_await this->fetch();
    // A fetch that began later has landed already: this reply is older than what is shown.
    if (!t || fetch < fetchLanded_) co_return;
    fetchLanded_ = fetch;
    setState(CallList::data(withEditsSince(std::move(calls), since)));
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!t) co_return;
  // A failed refresh leaves a loaded list on screen; the error shows only when there is no list.
  if (!hasState() || !state().hasValue()) setState(CallList::error(failure));
}

// With since = 3 and edits numbered 2, 4 and 5, edit 2 is forgotten and 4 and then 5 are applied.
// The later ones stay in the journal, as another fetch that began before them may still be
// running.
QList<PhoneCall> CallsNotifier::withEditsSince(QList<PhoneCall> fetched, std::uint64_t since) {
  QList<Edit> later;
  for (auto it = journal_.begin(); it != journal_.end();) {
    if (it->at > since) {
      later.append(*it);
      ++it;
    } else {
      // The fetch began after this edit, so it holds it already.
      it = journal_.erase(it);
    }
  }
  // The journal is keyed by call id, so its own order says nothing about which edit came first.
  std::sort(later.begin(), later.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
  for (const Edit& e : later)
    fetched = e.call ? upsertCall(std::move(fetched), *e.call) : withoutCall(std::move(fetched), e.id);
  return fetched;
}

// An edit without a call records a removal, which keeps a fetch begun before the removal from
// bringing the call back.
void CallsNotifier::edit(const QString& id, std::optional<PhoneCall> call) {
  journal_.insert(id, Edit{++edits_, id, std::move(call)});
}

void CallsNotifier::upsert(const PhoneCall& call) {
  if (!mounted() || !hasState() || !state().hasValue()) return;
  if (call.isDeleted()) {
    remove(call.id);
    return;
  }
  edit(call.id, call);
  setState(CallList::data(upsertCall(*state().value(), call)));
}

void CallsNotifier::remove(const QString& id) {
  if (!mounted() || !hasState() || !state().hasValue()) return;
  edit(id, std::nullopt);
  setState(CallList::data(withoutCall(*state().value(), id)));
}

// The timer is cancelled on dispose because its callback uses this notifier.
QCoro::Task<PhoneCall> CallNotifier::build() {
  ref().watch(currentUidProvider);
  ref().onDispose([this] { summaryTimer_.cancel(); });
  std::shared_ptr<CallsApi> api = ref().watch(callsApiProvider);
  // Forgets a push from an earlier build, so that a refresh cannot merge it into the new record.
  lastApplied_.reset();
  const auto t = buildGuard();
  const std::uint64_t fetch = ++fetchesStarted_;
  PhoneCall call = co_await api->get(id_);
  if (t) {
    fetchLanded_ = fetch;
    waitForSummary(call);
  }
  co_return call;
}

// Merges a pushed record into the one shown; another call's record, or one arriving with no loaded
// value, is ignored. The checks below look at the record held before the push: live before and
// finished now means a fetch, finished with a transcript already means none.
void CallNotifier::apply(const PhoneCall& call) {
  if (!mounted() || !hasState() || !state().hasValue() || call.id != id_) return;
  const PhoneCall held = *state().value();
  ++applied_;
  lastApplied_ = call;
  setState(OneCall::data(held.updatedBy(call)));
  if (!call.finished()) return;
  // Just finished, or finished without the transcript: the full record is fetched.
  if (!held.finished() || !held.transcript || held.transcript->isEmpty())
    fireAndLog(refresh(), QStringLiteral("call refresh"));
}

QCoro::Task<> CallNotifier::refresh() {
  std::shared_ptr<CallsApi> api = ref().read(callsApiProvider);
  const auto t = buildGuard();
  const std::uint64_t since = applied_;
  const std::uint64_t fetch = ++fetchesStarted_;
  std::optional<PhoneCall> fetched;
  std::exception_ptr failure;
  try {
    fetched = co_await api->get(id_);
  } catch (...) {
    failure = std::current_exception();
  }
  // Also drops a failure that arrives after a newer fetch has landed, so it cannot stop that
  // fetch's summary timer.
  if (!t || fetch < fetchLanded_) co_return;
  fetchLanded_ = fetch;
  if (!fetched) {
    if (!hasState() || !state().hasValue()) setState(OneCall::error(failure));
    // Cancels the timer without a new one: polling ends on a failure until a later fetch succeeds.
    waitForSummary(std::nullopt);
    co_return;
  }
  // A call pushed while this fetch ran is newer than what the fetch began with.
  const PhoneCall shown = applied_ != since && lastApplied_ ? fetched->updatedBy(*lastApplied_) : *fetched;
  setState(OneCall::data(shown));
  waitForSummary(shown);
}

// Keeps at most one timer. When it fires, refresh fetches and comes back here, so the polling goes
// on until awaitsSummary says no.
void CallNotifier::waitForSummary(const std::optional<PhoneCall>& call) {
  summaryTimer_.cancel();
  if (!call || !awaitsSummary(*call, Clock::current().now())) return;
  summaryTimer_ = Clock::current().startTimer(kSummaryPoll, [this] { fireAndLog(refresh(), QStringLiteral("call summary")); });
}

// What is needed after the await is copied first, and the notifier itself is touched only if the
// guard still holds. If the request throws, no event is tracked and the error goes to the caller.
QCoro::Task<> CallNotifier::answer(QString text) {
  std::shared_ptr<CallsApi> api = ref().read(callsApiProvider);
  std::shared_ptr<Analytics> analytics = ref().read(analyticsProvider);
  const QString id = id_;
  const auto t = buildGuard();
  const PhoneCall call = co_await api->answer(id, text);
  Json properties = callProperties(id);
  properties["when"] = "during_call";
  track(*analytics, QStringLiteral("call_question_answered"), std::move(properties));
  if (t) apply(call);
}

QCoro::Task<> CallNotifier::delete_() {
  std::shared_ptr<CallsApi> api = ref().read(callsApiProvider);
  std::shared_ptr<Analytics> analytics = ref().read(analyticsProvider);
  // The list loses the call even when this page went meanwhile.
  std::shared_ptr<CallsNotifier> list = ref().exists(callsProvider) ? ref().read(callsProvider.notifier()) : nullptr;
  const QString id = id_;
  co_await api->delete_(id);
  if (list) list->remove(id);
  track(*analytics, QStringLiteral("call_deleted"), callProperties(id));
}

QCoro::Task<> CallNotifier::deleteRecording() {
  std::shared_ptr<CallsApi> api = ref().read(callsApiProvider);
  std::shared_ptr<Analytics> analytics = ref().read(analyticsProvider);
  std::shared_ptr<CallsNotifier> list = ref().exists(callsProvider) ? ref().read(callsProvider.notifier()) : nullptr;
  const QString id = id_;
  const auto t = buildGuard();
  const PhoneCall call = co_await api->deleteRecording(id);
  track(*analytics, QStringLiteral("call_recording_deleted"), callProperties(id));
  // The page is updated only if it is still there; the list is updated either way.
  if (t) apply(call);
  if (list) list->upsert(call);
}

const NotifierProvider<CallsNotifier> callsProvider = NotifierProvider<CallsNotifier>("callsProvider");

// One notifier per call id, dropped once nothing uses it.
const FamilyOf<NotifierProvider<CallNotifier>, QString> callProvider =
    NotifierProvider<CallNotifier>::family<QString>("callProvider").autoDispose();

const FamilyOf<Provider<std::optional<PhoneCall>>, QString> liveCallProvider =
    Provider<std::optional<PhoneCall>>::family<QString>(
        "liveCallProvider",
        [](Ref& ref, const QString& conversationId) -> std::optional<PhoneCall> {
          // Watching the list recomputes this on each change. The result is empty until a list has
          // loaded; otherwise it is the first unfinished call of the conversation in list order.
          const AsyncValue<QList<PhoneCall>> calls = ref.watch(callsProvider);
          if (!calls.hasValue()) return std::nullopt;
          for (const PhoneCall& call : *calls.value())
            if (call.conversationId == conversationId && !call.finished()) return call;
          return std::nullopt;
        })
        .autoDispose();

// Not autoDispose, so the set outlasts the views that use it.
const StateProvider<QSet<QString>> answeredCallQuestionsProvider =
    StateProvider<QSet<QString>>("answeredCallQuestionsProvider", [](Ref&) { return QSet<QString>(); });

}  // namespace vemba
