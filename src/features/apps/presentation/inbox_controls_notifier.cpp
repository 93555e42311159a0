/*
 * Keeps the back-end's last answer and the user's unconfirmed changes apart, and publishes the
 * second laid over the first. A change is recorded and shown at once, then waits for the request
 * before it in a chain of futures. When its own request ends, settle() drops the change and the
 * back-end's value shows through again. The guard taken before each wait tells whether the build
 * is still the current one.
 */
#include "features/apps/presentation/inbox_controls_notifier.h"

#include "core/analytics/analytics_provider.h"
#include "core/analytics/track_product_event.h"
#include "core/async/fire_and_log.h"
#include "features/apps/data/apps_api.h"
#include "features/apps/data/inbox_controls_api.h"
#include "features/auth/domain/auth_providers.h"
#include "features/foryou/presentation/foryou_notifier.h"

namespace vemba {

namespace {

using Controls = AsyncValue<std::optional<InboxControls>>;

Future<> completed() {
  Completer<> done;
  done.complete();
  return done.future();
}

}  // namespace

QCoro::Task<std::optional<InboxControls>> InboxControlsNotifier::build() {
  pending_.clear();
  sequences_.clear();
  server_.reset();
  // Starts the chain completed, so the first change after a build has nothing to wait for.
  chain_ = completed();
  if (!ref().watch(currentUidProvider)) co_return std::nullopt;
  auto api = ref().watch(inboxControlsApiProvider);
  const auto t = buildGuard();
  std::exception_ptr failure;
  try {
    InboxControls loaded = co_await api->get();
    if (t) server_ = loaded;
    co_return loaded;
  } catch (...) {
    failure = std::current_exception();
  }
  // Not found becomes an empty value, not an error; server_ then stays empty and set() returns
  // early.
  if (isNotFound(failure)) co_return std::nullopt;
  std::rethrow_exception(failure);
}

QCoro::Task<> InboxControlsNotifier::refresh() {
  const auto t = buildGuard();
  auto api = ref().read(inboxControlsApiProvider);
  std::optional<InboxControls> loaded;
  std::exception_ptr failure;
  try {
    loaded = co_await api->get();
  } catch (...) {
    if (!isNotFound(std::current_exception())) failure = std::current_exception();
  }
  if (!t) co_return;
  if (failure) {
    // The error carries the value held so far, so the switches need not vanish on a failed reload.
    setState(Controls::error(failure, hasState() ? state().value() : std::nullopt));
    co_return;
  }
  server_ = loaded;
  setState(Controls::data(loaded ? std::optional<InboxControls>(shown()) : std::nullopt));
}

InboxControls InboxControlsNotifier::shown() const {
  InboxControls controls = server_.value_or(InboxControls());
  for (auto it = pending_.cbegin(); it != pending_.cend(); ++it) controls = controls.withClass(it.key(), it.value());
  return controls;
}

// Say a class goes off as number 4, then on as number 5. When 4 ends the map holds 5, so the
// pending "on" stays; when 5 ends both entries go.
void InboxControlsNotifier::settle(InboxClass inboxClass, std::uint64_t sequence) {
  // A newer change of the same class stays pending.
  if (sequences_.value(inboxClass) == sequence) {
    pending_.remove(inboxClass);
    sequences_.remove(inboxClass);
  }
  setState(Controls::data(shown()));
}

QCoro::Task<> InboxControlsNotifier::set(InboxClass inboxClass, bool on) {
  if (!hasState() || !state().hasValue() || !*state().value() || !server_) co_return;
  auto api = ref().read(inboxControlsApiProvider);
  track(*ref().read(analyticsProvider), QStringLiteral("inbox_control_changed"),
        Json{{"control", InboxClasses::controlKey(inboxClass).toStdString()}, {"on", on}});
  const auto t = buildGuard();
  const std::uint64_t sequence = ++counter_;
  sequences_[inboxClass] = sequence;
  pending_[inboxClass] = on;
  setState(Controls::data(shown()));

  // Requests go out one at a time; the tail moves on whether this one succeeds or fails.
  Future<> previous = chain_;
  Completer<> done;
  // The tail is replaced before the wait, so a change made meanwhile queues behind this one.
  chain_ = done.future();
  co_await previous;
  if (!t) {
    // Even an outdated change completes its future, or those queued behind it would wait forever.
    done.complete();
    co_return;
  }
  std::exception_ptr failure;
  try {
    InboxControls reply = co_await api->set(inboxClass, on);
    if (t) {
      server_ = reply;
      settle(inboxClass, sequence);
      // The back-end has cleared the cards it made from that mail.
      if (!on && ref().exists(forYouProvider))
        fireAndLog(ref().read(forYouProvider.notifier())->refresh(), QStringLiteral("[apps] for you refresh"));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  done.complete();
  if (!t) co_return;
  if (failure) {
    settle(inboxClass, sequence);
    std::rethrow_exception(failure);
  }
}

const NotifierProvider<InboxControlsNotifier> inboxControlsProvider =
    NotifierProvider<InboxControlsNotifier>("inboxControlsProvider");

}  // namespace vemba
