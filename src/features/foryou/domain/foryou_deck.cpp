/*
 * Turns the server's For You JSON into decks, home pills, connect prompts and action outcomes, and
 * works out what a meeting card shows at a given time. The Json entry points of the deck and the
 * pills wrap the value in a Node, so they share one reader with the simdjson path. A record
 * without its required fields reads as none, and the list readers skip it and go on with the next.
 * The meeting rules take the time as an argument and keep no state; status, actions and view key
 * all start from phaseAt, so moving its limits moves all three.
 */
#include "features/foryou/domain/foryou_deck.h"

#include <QHash>

#include <algorithm>

#include "core/network/event_data_node.h"
#include "features/foryou/domain/foryou_json.h"

namespace vemba {
namespace {

using namespace foryou_json;

QString trimmedText(const Node& object, std::string_view key) {
  return textAt(object, key).value_or(QString()).trimmed();
}

// A true result also means that textAt of the same member holds a value, which
// ForYouConnect::tryParse relies on when it dereferences it.
bool nonEmptyString(const Node& value) { return value.isString() && !value.string().empty(); }

}  // namespace

std::optional<HomePillImage> HomePillImage::tryParse(const Json& value) { return tryRead(Node(value)); }

std::optional<HomePillImage> HomePillImage::tryRead(const Node& value) {
  if (!value.isObject()) return std::nullopt;
  auto url = pillArtUrl(value);
  if (!url) return std::nullopt;
  return HomePillImage{*url, at(value, "tint").isTrue()};
}

std::optional<HomePillAction> HomePill::tryParseAction(const Json& value) { return tryReadAction(Node(value)); }

// An unknown type, or a known one with a blank required member, falls through to none, and tryRead
// then drops the whole pill.
std::optional<HomePillAction> HomePill::tryReadAction(const Node& value) {
  if (!value.isObject()) return std::nullopt;
  const QString type = trimmedText(value, "type");
  if (type == QLatin1String("chat")) {
    const QString text = trimmedText(value, "text");
    if (!text.isEmpty()) return HomePillChat{text};
  } else if (type == QLatin1String("card")) {
    const QString cardId = trimmedText(value, "cardId");
    const QString action = trimmedText(value, "action");
    if (!cardId.isEmpty() && !action.isEmpty()) return HomePillCard{cardId, action};
  } else if (type == QLatin1String("open")) {
    const QString screen = trimmedText(value, "screen");
    if (!screen.isEmpty()) return HomePillOpen{screen};
  }
  return std::nullopt;
}

std::optional<HomePill> HomePill::tryParse(const Json& value) { return tryRead(Node(value)); }

std::optional<HomePill> HomePill::tryRead(const Node& value) {
  if (!value.isObject()) return std::nullopt;
  const QString id = trimmedText(value, "id");
  const QString label = trimmedText(value, "label");
  auto action = tryReadAction(at(value, "action"));
  if (id.isEmpty() || label.isEmpty() || !action) return std::nullopt;
  // Kind and icon may be empty here, and an unreadable image costs the pill its image, not its
  // place in the list.
  return HomePill{id,
                  trimmedText(value, "kind"),
                  label,
                  trimmedText(value, "icon"),
                  std::move(*action),
                  trimmedAt(value, "app"),
                  HomePillImage::tryRead(at(value, "image")),
                  timeAt(value, "expiresAt"),
                  trimmedAt(value, "reason")};
}

ForYouDeck ForYouDeck::fromJson(const Json& value) { return read(Node(value)); }

ForYouDeck ForYouDeck::read(const Node& value) {
  ForYouDeck deck;
  if (!value.isObject()) return deck;
  if (const Node cards = at(value, "cards"); cards.isArray()) {
    QList<ForYouCard> read;
    const Node::Items entries = cards.items();
    // The cap limits the room reserved up front, not the number of cards read: the list still
    // grows past 1024.
    reserveFor(read, entries, 1024);
    for (const Node entry : entries)
      if (auto card = ForYouCard::tryRead(entry)) read.append(std::move(*card));
    deck.cards = groupInbox(std::move(read));
  }
  deck.refreshing = boolAt(value, "refreshing");
  // Anything but an array leaves pills at none, while an array whose entries are all unreadable
  // gives an empty list.
  if (const Node pills = at(value, "pills"); pills.isArray()) {
    QList<HomePill> read;
    for (const Node entry : pills.items())
      if (auto pill = HomePill::tryRead(entry)) read.append(std::move(*pill));
    deck.pills = std::move(read);
  }
  return deck;
}

std::optional<ForYouDeck> ForYouDeck::fromJsonText(std::string_view text) {
  std::optional<ForYouDeck> deck;
  // Nodes point into simdjson's document, so the deck, which holds its own strings, is built
  // inside the callback. If the callback does not run, the result stays none.
  readDom(text, [&](const simdjson::dom::element& root) { deck = read(Node(root)); });
  return deck;
}

QList<ForYouCard> groupInbox(QList<ForYouCard> cards) {
  auto isInbox = [](const ForYouCard& c) { return c.category == ForYouCategory::inbox; };
  const qsizetype first = std::find_if(cards.cbegin(), cards.cend(), isInbox) - cards.cbegin();
  if (first == cards.size()) return cards;
  // The cards are moved, not copied: the list is this function's own.
  QList<ForYouCard> inbox;
  QList<ForYouCard> rest;
  for (qsizetype i = first; i < cards.size(); ++i) (isInbox(cards[i]) ? inbox : rest).append(std::move(cards[i]));
  // The 5 has to stay above the ForYouTier values, or cards without a tier would no longer sort
  // last.
  auto rank = [](const ForYouCard& c) { return c.tier ? static_cast<int>(*c.tier) : 5; };
  std::stable_sort(inbox.begin(), inbox.end(),
                   [&rank](const ForYouCard& a, const ForYouCard& b) { return rank(a) < rank(b); });
  // Cuts off the moved-from cards, leaving those before the first inbox card untouched; both
  // groups are then appended behind them.
  cards.resize(first);
  cards.append(std::move(inbox));
  cards.append(std::move(rest));
  return cards;
}

std::optional<ForYouConnect> ForYouConnect::tryParse(const Json& json) {
  const Node value(json);
  const Node need = at(value, "need");
  if (!need.isObject()) return std::nullopt;
  ForYouConnect connect;
  // textAt also accepts a number, so an accountId sent as 7 reads as "7".
  connect.accountId = textAt(need, "accountId").value_or(QString());
  connect.app = textAt(need, "app").value_or(QString());
  if (connect.accountId.isEmpty() || connect.app.isEmpty()) return std::nullopt;
  connect.appName = textAt(need, "appName").value_or(QString());
  connect.title = textAt(value, "title").value_or(QString());
  connect.body = textAt(value, "body").value_or(QString());
  // A missing or non-array "use" has no items, so the choices stay empty; an entry lacking either
  // string is skipped.
  for (const Node entry : at(value, "use").items())
    if (nonEmptyString(at(entry, "accountId")) && nonEmptyString(at(entry, "address")))
      connect.use.append(ConnectChoice{*textAt(entry, "accountId"), *textAt(entry, "address")});
  connect.connectLabel = textAt(value, "connectLabel").value_or(QStringLiteral("Connect ") + connect.appName);
  connect.notNowLabel = textAt(value, "notNowLabel").value_or(QStringLiteral("Not now"));
  return connect;
}

namespace foryou {

// A known kind with its required data missing gives none and does not reach the fallback at the
// end. ForYouGone and ForYouDropped are not made here.
std::optional<ForYouOutcome> parseOutcome(const Json& json) {
  const Node value(json);
  if (!value.isObject()) return std::nullopt;
  const QString kind = textAt(value, "kind").value_or(QString());
  if (kind == QLatin1String("task")) {
    const QString conversationId = textAt(value, "conversationId").value_or(QString());
    if (conversationId.isEmpty()) return std::nullopt;
    return ForYouTask{conversationId, at(value, "stays").isTrue(), at(value, "atStart").isTrue()};
  }
  if (kind == QLatin1String("open")) {
    const QString url = textAt(value, "url").value_or(QString());
    if (url.isEmpty()) return std::nullopt;
    return ForYouOpen{url, textAt(value, "app")};
  }
  if (kind == QLatin1String("dismissed")) return ForYouDismissed{textAt(value, "said")};
  if (kind == QLatin1String("snoozed")) return ForYouSnoozed{};
  if (kind == QLatin1String("sending")) {
    auto send = PendingSend::parse(at(value, "send").toJson());
    if (!send) return std::nullopt;
    return ForYouSending{std::move(*send)};
  }
  // The outcome stands even when the card cannot be read; its card is then none.
  if (kind == QLatin1String("answered") || kind == QLatin1String("updated"))
    return ForYouAnswered{ForYouCard::tryRead(at(value, "card")), textAt(value, "said")};
  if (kind == QLatin1String("connect")) {
    auto connect = ForYouConnect::tryParse(json);
    if (!connect) return std::nullopt;
    return std::move(*connect);
  }
  // For any other kind, a readable card wins over the text: {"said":"Done"} gives ForYouSaid, and
  // the same with a readable card gives ForYouAnswered carrying both.
  const QString said = textAt(value, "said").value_or(QString()).trimmed();
  if (auto card = ForYouCard::tryRead(at(value, "card"))) return ForYouAnswered{std::move(card), orNone(said)};
  if (!said.isEmpty()) return ForYouSaid{said};
  return std::nullopt;
}

}  // namespace foryou

std::optional<QString> MeetingCard::inviteAgenda(const ForYouCard& card) {
  for (const ForYouFact& fact : card.facts)
    if (fact.label == QLatin1String("Agenda") && !fact.value.trimmed().isEmpty()) return fact.value;
  return std::nullopt;
}

// Leaves out Agenda facts with a blank value too, although inviteAgenda passes over those.
QList<ForYouFact> MeetingCard::inviteRows(const ForYouCard& card) {
  QList<ForYouFact> rows;
  for (const ForYouFact& fact : card.facts)
    if (fact.label != QLatin1String("Agenda")) rows.append(fact);
  return rows;
}

// The order of the checks decides. A declined invite is over whatever the time, and a card without
// a start is later even past its end. The start is inclusive and the end exclusive: for 10:00 to
// 10:30, 09:44 is later, 09:45 soon, 10:00 live and 10:30 over.
MeetingPhase MeetingCard::phaseAt(const ForYouCard& card, const QDateTime& now) {
  if (inviteAnswer(card) == QStringLiteral("Declined")) return MeetingPhase::over;
  if (!card.startsAt) return MeetingPhase::later;
  // With neither an end nor an expiry, a started meeting stays live.
  const std::optional<QDateTime> end = card.endsAt ? card.endsAt : card.expiresAt;
  if (end && !(now < *end)) return MeetingPhase::over;
  if (!(now < *card.startsAt)) return MeetingPhase::live;
  if (now.msecsTo(*card.startsAt) <= 900 * 1000) return MeetingPhase::soon;
  return MeetingPhase::later;
}

std::optional<QString> MeetingCard::statusAt(const ForYouCard& card, const QDateTime& now) {
  switch (phaseAt(card, now)) {
    case MeetingPhase::soon: {
      // phaseAt answers soon only when startsAt holds a value and lies ahead of now, so the
      // dereference holds and the difference is positive.
      const qint64 seconds = now.msecsTo(*card.startsAt) / 1000;
      if (seconds < 30) return QStringLiteral("Starting now");
      // Rounds up to whole minutes: 60 seconds give (60 + 59) / 60 = 1, 61 give 2, and 900 give
      // 15.
      return QStringLiteral("Starts in %1 min").arg((seconds + 59) / 60);
    }
    case MeetingPhase::live: return QStringLiteral("In progress");
    default: return std::nullopt;
  }
}

// Once the meeting is live, only links and dismiss remain; in the other phases, over included, the
// card keeps its full list.
QList<ForYouAction> MeetingCard::actionsAt(const ForYouCard& card, const QDateTime& now) {
  if (phaseAt(card, now) != MeetingPhase::live) return card.actions;
  QList<ForYouAction> shown;
  for (const ForYouAction& action : card.actions)
    if (action.style == ForYouActionStyle::link || action.style == ForYouActionStyle::dismiss) shown.append(action);
  return shown;
}

// Five minutes before the start the key is "1|Starts in 5 min", so it changes as the minutes count
// down; a later meeting keeps "0|".
QString MeetingCard::lookAt(const ForYouCard& card, const QDateTime& now) {
  return QString::number(int(phaseAt(card, now))) + QLatin1Char('|') + statusAt(card, now).value_or(QString());
}

int HomeDeckPlace::indexIn(const QStringList& cardIds) const {
  // Must come before the clamp, whose upper bound would be -1 for an empty list.
  if (cardIds.isEmpty()) return 0;
  if (cardId) {
    const qsizetype at = cardIds.indexOf(*cardId);
    if (at >= 0) return static_cast<int>(at);
  }
  // A remembered index of 5 in a list of three cards gives 2.
  return std::clamp(index, 0, static_cast<int>(cardIds.size()) - 1);
}

// Hashes the same fields that operator== compares; has_value is mixed in so that no card and an
// empty card id can hash apart.
size_t qHash(const HomeDeckPlace& place, size_t seed) {
  return qHashMulti(seed, place.cardId.value_or(QString()), place.cardId.has_value(), place.index, place.touched);
}

}  // namespace vemba
