#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/async/clock.h"
#include "core/container/container.h"
#include "features/foryou/data/foryou_api.h"

namespace vemba {

// Tells the server which cards the user saw (one second on screen) and read (a readable card six
// seconds on screen, or touched after its first second). Each card is reported at most once as seen
// and once as read per reporter; a failed report forgets the card so that it is reported next time.
// Cards another feature places ahead of the deck are not the server's deck cards: they are never reported.
class CardSeenReporter {
public:
  static constexpr Duration kSeenAfter{1000};
  static constexpr Duration kReadAfter{6000};

  // `deckCard`: whether an id is one of the server's deck cards (by default every id is).
  explicit CardSeenReporter(std::shared_ptr<ForYouApi> api, std::function<bool(const QString&)> deckCard = {});
  ~CardSeenReporter();
  CardSeenReporter(const CardSeenReporter&) = delete;
  CardSeenReporter& operator=(const CardSeenReporter&) = delete;

  // The card a view now shows (none when it shows none, leaves the front or goes). A view that is not
  // the last to report cannot clear another view's card.
  void showing(const std::optional<QString>& cardId, const void* owner, bool readable = false);
  // The user touched the card the owner shows.
  void touched(const void* owner);
  void dispose();

private:
  struct Sets {
    QSet<QString> seen;
    QSet<QString> read;
  };
  void report(const QString& cardId, bool read);

  std::shared_ptr<ForYouApi> api_;
  std::function<bool(const QString&)> deckCard_;
  std::shared_ptr<Sets> sets_ = std::make_shared<Sets>();
  std::optional<QString> cardId_;
  bool readable_ = false;
  bool dwelled_ = false;
  const void* owner_ = nullptr;
  TimerHandle seenTimer_;
  TimerHandle readTimer_;
};

extern const Provider<std::shared_ptr<CardSeenReporter>> cardSeenReporterProvider;

}  // namespace vemba
