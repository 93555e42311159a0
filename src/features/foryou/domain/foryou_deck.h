#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>
#include <variant>

#include "core/utils/json.h"
#include "features/conversations/domain/pending_send.h"
#include "features/foryou/domain/foryou_card.h"

namespace vemba {

// A home pill's action: start a chat, run a card's action, or open an in-app screen.
struct HomePillChat {
  QString text;
  bool operator==(const HomePillChat&) const = default;
};
struct HomePillCard {
  QString cardId;
  QString action;
  bool operator==(const HomePillCard&) const = default;
};
struct HomePillOpen {
  QString screen;
  bool operator==(const HomePillOpen&) const = default;
};
using HomePillAction = std::variant<HomePillChat, HomePillCard, HomePillOpen>;

struct HomePillImage {
  QString url;  // always "/v1/pill-art/" + a plain name
  bool tint = false;

  static std::optional<HomePillImage> tryParse(const Json& value);
  static std::optional<HomePillImage> tryRead(const foryou_json::Node& value);
  bool operator==(const HomePillImage&) const = default;
};

// A suggestion pill of the home screen.
struct HomePill {
  QString id;
  QString kind;
  QString label;
  QString icon;
  HomePillAction action;
  std::optional<QString> app;
  std::optional<HomePillImage> image;
  std::optional<QDateTime> expiresAt;
  std::optional<QString> reason;

  static std::optional<HomePill> tryParse(const Json& value);
  static std::optional<HomePill> tryRead(const foryou_json::Node& value);
  static std::optional<HomePillAction> tryParseAction(const Json& value);
  static std::optional<HomePillAction> tryReadAction(const foryou_json::Node& value);
  bool isLiveAt(const QDateTime& now) const { return !expiresAt || *expiresAt > now; }
  bool operator==(const HomePill&) const = default;
};

// The deck as the server sends it. `pills` is none when the body said nothing about pills, which is
// not the same as an empty list.
struct ForYouDeck {
  QList<ForYouCard> cards;
  bool refreshing = false;
  std::optional<QList<HomePill>> pills;

  // Never throws; a non-object reads as an empty deck.
  static ForYouDeck fromJson(const Json& value);
  static ForYouDeck read(const foryou_json::Node& value);
  // fromJson of UTF-8 JSON text, read from simdjson's document with no Json made of it. None where
  // simdjson refuses the text (see parseJsonFast): fromJson(decodeJson(text)) has the final word there.
  static std::optional<ForYouDeck> fromJsonText(std::string_view text);
  ForYouDeck copyWith(std::optional<QList<ForYouCard>> nextCards, std::optional<bool> nextRefreshing = {}) const {
    ForYouDeck copy = *this;
    if (nextCards) copy.cards = std::move(*nextCards);
    if (nextRefreshing) copy.refreshing = *nextRefreshing;
    return copy;
  }
  bool operator==(const ForYouDeck&) const = default;
};

// Inbox cards in one block where the first stands, ranked by tier (no tier last), ties in input order.
QList<ForYouCard> groupInbox(QList<ForYouCard> cards);

// The outcome of a card action.
struct ForYouTask {
  QString conversationId;
  bool stays = false;
  bool atStart = false;
  bool operator==(const ForYouTask&) const = default;
};
struct ForYouOpen {
  QString url;
  std::optional<QString> app;
  bool operator==(const ForYouOpen&) const = default;
};
struct ForYouDismissed {
  std::optional<QString> said;
  bool operator==(const ForYouDismissed&) const = default;
};
struct ForYouSnoozed {
  bool operator==(const ForYouSnoozed&) const = default;
};
struct ForYouSending {
  PendingSend send;
  bool operator==(const ForYouSending&) const = default;
};
struct ForYouAnswered {
  std::optional<ForYouCard> card;
  std::optional<QString> said;
  bool operator==(const ForYouAnswered&) const = default;
};
struct ConnectChoice {
  QString accountId;
  QString address;
  bool operator==(const ConnectChoice&) const = default;
};
struct ForYouConnect {
  QString title;
  QString body;
  QString accountId;
  QString app;
  QString appName;
  QList<ConnectChoice> use;
  QString connectLabel;
  QString notNowLabel;

  static std::optional<ForYouConnect> tryParse(const Json& value);
  bool operator==(const ForYouConnect&) const = default;
};
struct ForYouSaid {
  QString said;
  bool operator==(const ForYouSaid&) const = default;
};
// Made by the deck state: the card no longer exists on the server.
struct ForYouGone {
  QString message;
  bool operator==(const ForYouGone&) const = default;
};
// Made by the deck state: the result came after the user or the deck changed.
struct ForYouDropped {
  bool operator==(const ForYouDropped&) const = default;
};
using ForYouOutcome = std::variant<ForYouTask, ForYouOpen, ForYouDismissed, ForYouSnoozed, ForYouSending,
                                   ForYouAnswered, ForYouConnect, ForYouSaid, ForYouGone, ForYouDropped>;

namespace foryou {
std::optional<ForYouOutcome> parseOutcome(const Json& value);
}  // namespace foryou

enum class ConnectPick { connect, use, notNow };
enum class MeetingPhase { later, soon, live, over };

// The time rules of meeting cards.
struct MeetingCard {
  static bool isInvite(const ForYouCard& card) { return card.isKind("meeting_invite"); }
  static std::optional<QString> inviteAnswer(const ForYouCard& card) {
    return isInvite(card) ? card.label : std::nullopt;
  }
  static std::optional<QString> inviteAgenda(const ForYouCard& card);
  static QList<ForYouFact> inviteRows(const ForYouCard& card);
  static MeetingPhase phaseAt(const ForYouCard& card, const QDateTime& now);
  static std::optional<QString> statusAt(const ForYouCard& card, const QDateTime& now);
  static QList<ForYouAction> actionsAt(const ForYouCard& card, const QDateTime& now);
  // What of the card the time decides (its phase and status), as a key: a view built at one time is
  // built again when the key at another differs.
  static QString lookAt(const ForYouCard& card, const QDateTime& now);
};

struct SpendPrompts {
  static bool isPrompts(const ForYouCard& card) { return card.isKind("spend_prompts"); }
};

// The remembered place in the home deck.
struct HomeDeckPlace {
  std::optional<QString> cardId;
  int index = 0;
  bool touched = false;

  // The remembered card's position when it is there, else the index clamped to the list.
  int indexIn(const QStringList& cardIds) const;
  bool operator==(const HomeDeckPlace&) const = default;
};
size_t qHash(const HomeDeckPlace& place, size_t seed = 0);

}  // namespace vemba
