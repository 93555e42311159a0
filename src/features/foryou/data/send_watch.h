#pragma once

#include <QHash>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

#include "core/async/broadcast.h"
#include "core/async/clock.h"
#include "core/async/completer.h"
#include "core/container/container.h"
#include "features/auth/domain/auth_providers.h"
#include "features/foryou/data/foryou_api.h"

namespace vemba {

// sent, stopped and failed.
bool isFinalSend(SendState state);

// The one poll of a scheduled send, shared by everything that follows it (the follow-up toast and
// any countdown on screen). It polls sparsely while the send is far from due (a quarter of the time
// left, at most every five minutes), once a second from 4 seconds before due to a minute after,
// never more than kMaxPolls times, and never once the send is final.
class SendWatch : public std::enable_shared_from_this<SendWatch> {
public:
  static constexpr int kMaxPolls = 150;
  static constexpr Duration kNearDue{1000};
  static constexpr Duration kFarEvery{300000};
  static constexpr qint64 kNearDueMs = 4000;
  static constexpr qint64 kAfterDueMs = 60000;

  SendWatch(std::shared_ptr<SendsApi> api, PendingSend send);
  ~SendWatch();
  SendWatch(const SendWatch&) = delete;
  SendWatch& operator=(const SendWatch&) = delete;

  // The wait before the next poll when `leftMs` remain until due.
  static Duration nextDelay(qint64 leftMs);

  void start();
  // The newest state known: the send given, then what the server said.
  const PendingSend& latest() const { return latest_; }
  // The newest send the server gave; none before its first answer.
  const std::optional<PendingSend>& read() const { return read_; }
  int polls() const { return polls_; }
  bool polling() const { return timer_.isActive() || inFlight_; }
  // Every change of `latest`.
  Broadcast<PendingSend>& changes() { return changes_; }
  // Completes when polling has ended (final, past due by a minute, or out of polls).
  Future<> ended() const { return ended_.future(); }
  // A send the server gave in reply to a button: shown at once; "waiting" again starts the poll over.
  void offer(const PendingSend& send);

private:
  static QCoro::Task<> poll(std::weak_ptr<SendWatch> self);
  void schedule();
  void finish();
  void take(const PendingSend& send);

  std::shared_ptr<SendsApi> api_;
  PendingSend latest_;
  std::optional<PendingSend> read_;
  Broadcast<PendingSend> changes_;
  Completer<> ended_;
  TimerHandle timer_;
  int polls_ = 0;
  bool inFlight_ = false;
  bool finished_ = false;
};

// The watches of the signed-in user's sends, by send id: a second follower of a send joins the first
// one's poll. A watch lives while someone holds it.
class SendWatches {
public:
  explicit SendWatches(std::shared_ptr<SendsApi> api) : api_(std::move(api)) {}
  std::shared_ptr<SendWatch> watch(const PendingSend& send);

private:
  std::shared_ptr<SendsApi> api_;
  QHash<QString, std::weak_ptr<SendWatch>> watches_;
};

extern const Provider<std::shared_ptr<SendWatches>> sendWatchesProvider;

// The sends For You cards are following, by card id.
extern const StateProvider<QMap<QString, PendingSend>> cardSendsProvider;

}  // namespace vemba
