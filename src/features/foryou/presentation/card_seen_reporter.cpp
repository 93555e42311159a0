/*
 * Turns what views show into seen and read reports. showing starts the timers for the card in
 * front, and touched can bring the read report forward; both lead to report, which enters the id
 * in a set before sending, so a repeat finds it there and stops. One card and one owner are
 * tracked at a time.
 */
#include "features/foryou/presentation/card_seen_reporter.h"

#include "core/async/fire_and_log.h"
#include "core/utils/debug_log.h"
#include "core/utils/error_text.h"
#include "features/foryou/presentation/foryou_lead_cards.h"

namespace vemba {
namespace {

QCoro::Task<> sendReport(std::shared_ptr<ForYouApi> api, std::weak_ptr<QSet<QString>> set, QString cardId,
                         bool read) {
  try {
    QStringList ids{cardId};
    co_await api->seen(ids, read);
  } catch (...) {
    // Forgetting the id lets a later showing report the card again; if the set is already gone,
    // there is nothing to undo.
    if (auto reported = set.lock()) reported->remove(cardId);
    debugLog((read ? QStringLiteral("[foryou] read not reported: ") : QStringLiteral("[foryou] seen not reported: ")) +
             errorText(std::current_exception()));
  }
}

}  // namespace

CardSeenReporter::CardSeenReporter(std::shared_ptr<ForYouApi> api, std::function<bool(const QString&)> deckCard)
    : api_(std::move(api)), deckCard_(std::move(deckCard)) {}

CardSeenReporter::~CardSeenReporter() { dispose(); }

void CardSeenReporter::dispose() {
  seenTimer_.cancel();
  readTimer_.cancel();
}

void CardSeenReporter::showing(const std::optional<QString>& cardId, const void* owner, bool readable) {
  if (!cardId && owner != owner_) return;
  owner_ = owner;
  if (cardId == cardId_ && readable == readable_) return;
  const bool sameCard = cardId == cardId_;
  cardId_ = cardId;
  readable_ = readable;
  // The read timer restarts when the card or its readability changes, the seen timer only for a
  // new card. A card that turns readable after 3 seconds is due as read at 9 seconds, and still as
  // seen at 1.
  readTimer_.cancel();
  if (cardId && readable && !sets_->read.contains(*cardId)) {
    readTimer_ = Clock::current().startTimer(kReadAfter, [this, id = *cardId] {
      if (cardId_ == id && readable_) report(id, true);
    });
  }
  if (sameCard) return;
  dwelled_ = false;
  seenTimer_.cancel();
  if (cardId) {
    seenTimer_ = Clock::current().startTimer(kSeenAfter, [this, id = *cardId] {
      if (cardId_ != id) return;
      dwelled_ = true;
      report(id, false);
    });
  }
}

void CardSeenReporter::touched(const void* owner) {
  if (owner != owner_ || !cardId_ || !readable_ || !dwelled_) return;
  readTimer_.cancel();
  report(*cardId_, true);
}

void CardSeenReporter::report(const QString& cardId, bool read) {
  QSet<QString>& set = read ? sets_->read : sets_->seen;
  if (set.contains(cardId) || (deckCard_ && !deckCard_(cardId))) return;
  set.insert(cardId);
  // The set lives in the shared block, so a failure after the reporter went still finds it.
  std::shared_ptr<QSet<QString>> reported(sets_, &set);
  // `reported` points at one set but shares ownership of the whole Sets block. sendReport keeps
  // only a weak reference, so a pending request does not hold the sets.
  fireAndLog(sendReport(api_, reported, cardId, read), QStringLiteral("[foryou] report"));
}

const Provider<std::shared_ptr<CardSeenReporter>> cardSeenReporterProvider =
    Provider<std::shared_ptr<CardSeenReporter>>("cardSeenReporterProvider", [](Ref& ref) {
      Container* container = &ref.container();
      auto reporter = std::make_shared<CardSeenReporter>(ref.watch(forYouApiProvider), [container](const QString& id) {
        return forYouLeadSourceOf(*container, id) == nullptr;
      });
      // The hook holds the reporter weakly so as not to prolong its life, and stops the timers
      // even if someone else still holds it.
      ref.onDispose([weak = std::weak_ptr<CardSeenReporter>(reporter)] {
        if (auto r = weak.lock()) r->dispose();
      });
      return reporter;
    });

}  // namespace vemba
