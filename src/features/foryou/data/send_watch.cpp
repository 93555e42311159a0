/*
 * A scheduled send is followed with one-shot timers: each poll takes the server's reply, then
 * either ends the watch or schedules the next poll. The registry and the timers hold a watch only
 * weakly, so its followers are what keep it alive. A watch must belong to a shared_ptr before it
 * starts, because scheduling relies on weak_from_this.
 */
#include "features/foryou/data/send_watch.h"

#include <algorithm>

#include "core/async/fire_and_log.h"

namespace vemba {

bool isFinalSend(SendState state) {
  return state == SendState::sent || state == SendState::stopped || state == SendState::failed;
}

SendWatch::SendWatch(std::shared_ptr<SendsApi> api, PendingSend send) : api_(std::move(api)), latest_(std::move(send)) {}

SendWatch::~SendWatch() {
  timer_.cancel();
  // Whoever awaits the end is released even when the watch is dropped midway.
  if (!finished_) ended_.complete();
}

Duration SendWatch::nextDelay(qint64 leftMs) {
  if (leftMs <= kNearDueMs) return kNearDue;
  // With 60000 ms left the wait is 15000 ms; with ten hours left a quarter is 9000000 ms, which is
  // cut to 300000.
  return Duration(std::clamp<qint64>(leftMs / 4, kNearDue.count(), kFarEvery.count()));
}

void SendWatch::start() {
  if (isFinalSend(latest_.state)) {
    finish();
    return;
  }
  schedule();
}

void SendWatch::schedule() {
  timer_.cancel();
  const QDateTime now = Clock::current().now();
  // msecsTo turns negative once the due time has passed, so 61 seconds late gives -61000 and ends
  // the watch.
  if (polls_ >= kMaxPolls || now.msecsTo(latest_.at) < -kAfterDueMs) {
    finish();
    return;
  }
  std::weak_ptr<SendWatch> self = weak_from_this();
  timer_ = Clock::current().startTimer(nextDelay(now.msecsTo(latest_.at)), [self] {
    fireAndLog(poll(self), QStringLiteral("[foryou] send poll"));
  });
}

void SendWatch::finish() {
  timer_.cancel();
  if (finished_) return;
  finished_ = true;
  ended_.complete();
}

QCoro::Task<> SendWatch::poll(std::weak_ptr<SendWatch> self) {
  auto watch = self.lock();
  if (!watch || watch->finished_) co_return;
  auto api = watch->api_;
  const QString id = watch->latest_.id;
  ++watch->polls_;
  watch->inFlight_ = true;
  watch.reset();  // a poll in flight does not keep the watch alive
  std::optional<PendingSend> reply;
  try {
    reply = co_await api->get(id);
  } catch (...) {
    // A failed poll keeps the last known state; the next one may do better.
  }
  watch = self.lock();
  if (!watch) co_return;
  watch->inFlight_ = false;
  // An offer may have ended the watch during the request, and the late reply must not overwrite
  // its state.
  if (watch->finished_) co_return;
  if (reply) watch->take(*reply);
  if (isFinalSend(watch->latest_.state))
    watch->finish();
  else
    watch->schedule();
}

void SendWatch::take(const PendingSend& send) {
  // Set even when nothing changed, so read_ shows that the server has answered, while listeners
  // hear only real differences.
  read_ = send;
  if (send == latest_) return;
  latest_ = send;
  changes_.add(latest_);
}

void SendWatch::offer(const PendingSend& send) {
  take(send);
  if (isFinalSend(send.state)) {
    finish();
  } else if (send.state == SendState::waiting && finished_) {
    finished_ = false;
    // A completed Completer cannot serve again, so futures taken earlier stay completed and
    // followers must ask ended() anew. The poll count starts over as well.
    ended_ = Completer<>();
    polls_ = 0;
    schedule();
  }
}

std::shared_ptr<SendWatch> SendWatches::watch(const PendingSend& send) {
  // An unknown id gives an empty weak_ptr, and a dropped watch no longer locks; both lead to a new
  // watch. A living one is returned as it is, without taking in the given send.
  if (auto existing = watches_.value(send.id).lock()) return existing;
  auto made = std::make_shared<SendWatch>(api_, send);
  watches_.insert(send.id, made);
  made->start();
  return made;
}

const Provider<std::shared_ptr<SendWatches>> sendWatchesProvider =
    Provider<std::shared_ptr<SendWatches>>("sendWatchesProvider", [](Ref& ref) {
      ref.watch(currentUidProvider);
      return std::make_shared<SendWatches>(ref.watch(sendsApiProvider));
    });

const StateProvider<QMap<QString, PendingSend>> cardSendsProvider =
    StateProvider<QMap<QString, PendingSend>>("cardSendsProvider", [](Ref&) { return QMap<QString, PendingSend>(); });

}  // namespace vemba
