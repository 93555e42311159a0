#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include "core/utils/json.h"
#include "support/fake_backend.h"

namespace vemba {

// The For You part of a FakeBackend, deterministic: a deck per bearer token, scripted action and
// dismissal replies, the invite count and the live event frames that announce changes.
class ForYouBackend {
public:
  explicit ForYouBackend(FakeBackend& backend);

  // The body GET "/v1/foryou" answers to requests signed with that token ("" for any other).
  void setDeck(const Json& body, const QByteArray& token = {});
  // Delays the deck reply (the next ones too) by this long.
  void delayDeck(BackendReply::Duration delay) { deckDelay_ = delay; }
  void onAction(const QString& cardId, const QString& actionId, BackendReply reply);
  void onDismiss(const QString& cardId, BackendReply reply);
  void setMeetingInvites(int count);
  int deckFetches() const { return deckFetches_; }

  // A live event frame ("foryou.updated", "foryou.invites") numbered `seq`.
  static QByteArray event(const char* type, int seq);
  // The card JSON the back end sends: id, title, and any members given.
  static Json card(const QString& id, const Json& extra = Json::object());
  static Json deck(const QStringList& ids);

private:
  FakeBackend& backend_;
  QHash<QByteArray, Json> decks_;
  BackendReply::Duration deckDelay_{0};
  int deckFetches_ = 0;
};

}  // namespace vemba
