#pragma once

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/platform/preference_store.h"
#include "core/platform/shared_preferences_provider.h"
#include "core/utils/json.h"
#include "features/foryou/domain/foryou_deck.h"

namespace vemba {

// The copy of each user's deck on this machine: the server's reply body under "vemba.foryou.deck." + uid,
// and the cards removed here since that copy was written under "vemba.foryou.retired." + uid. Without a
// preference store every operation does nothing.
class ForYouCache {
public:
  static inline const QString prefix = QStringLiteral("vemba.foryou.");

  explicit ForYouCache(std::shared_ptr<PreferenceStore> store) : store_(std::move(store)) {}

  static QString deckKey(const QString& uid) { return prefix + QStringLiteral("deck.") + uid; }
  static QString retiredKey(const QString& uid) { return prefix + QStringLiteral("retired.") + uid; }

  // The kept deck of that user without retired cards, expired cards and dead pills; none when nothing
  // usable is kept. Synchronous.
  std::optional<ForYouDeck> read(const QString& uid) const;
  // Keeps the body and forgets the user's retired cards (the server's deck supersedes them).
  QCoro::Task<> write(QString uid, Json body) const;
  // As write, for a body still in the UTF-8 JSON text it came in: kept as it is, not written out again.
  QCoro::Task<> writeText(QString uid, QByteArray body) const;
  QCoro::Task<> retire(QString uid, QString cardId) const;
  QCoro::Task<> unretire(QString uid, QString cardId) const;
  // Every user's copies.
  QCoro::Task<> clear() const;

private:
  QSet<QString> retired(const QString& uid) const;
  QCoro::Task<> setRetired(QString uid, QSet<QString> ids) const;

  std::shared_ptr<PreferenceStore> store_;
};

extern const Provider<std::shared_ptr<ForYouCache>> forYouCacheProvider;

}  // namespace vemba
