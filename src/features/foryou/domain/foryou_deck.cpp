#include "features/foryou/domain/foryou_deck.h"

#include <QHash>

#include <algorithm>

#include "features/foryou/domain/foryou_json.h"

namespace vemba {
namespace {

using namespace foryou_json;

QString trimmedText(const Json& object, std::string_view key) {
  return textAt(object, key).value_or(QString()).trimmed();
}

bool nonEmptyString(const Json& value) { return value.is_string() && !value.get_ref<const std::string&>().empty(); }

}  // namespace

std::optional<HomePillImage> HomePillImage::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto url = pillArtUrl(value);
  if (!url) return std::nullopt;
  return HomePillImage{*url, at(value, "tint") == Json(true)};
}

std::optional<HomePillAction> HomePill::tryParseAction(const Json& value) {
  if (!value.is_object()) return std::nullopt;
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

std::optional<HomePill> HomePill::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const QString id = trimmedText(value, "id");
  const QString label = trimmedText(value, "label");
  auto action = tryParseAction(at(value, "action"));
  if (id.isEmpty() || label.isEmpty() || !action) return std::nullopt;
  return HomePill{id,
                  trimmedText(value, "kind"),
                  label,
                  trimmedText(value, "icon"),
                  std::move(*action),
                  trimmedAt(value, "app"),
                  HomePillImage::tryParse(at(value, "image")),
                  timeAt(value, "expiresAt"),
                  trimmedAt(value, "reason")};
}

ForYouDeck ForYouDeck::fromJson(const Json& value) {
  ForYouDeck deck;
  if (!value.is_object()) return deck;
  if (const Json& cards = at(value, "cards"); cards.is_array()) {
    QList<ForYouCard> read;
    read.reserve(static_cast<qsizetype>(cards.size()));
    for (const Json& entry : cards)
      if (auto card = ForYouCard::tryParse(entry)) read.append(std::move(*card));
    deck.cards = groupInbox(read);
  }
  deck.refreshing = readBool(value, "refreshing");
  if (const Json& pills = at(value, "pills"); pills.is_array()) {
    QList<HomePill> read;
    for (const Json& entry : pills)
      if (auto pill = HomePill::tryParse(entry)) read.append(std::move(*pill));
    deck.pills = std::move(read);
  }
  return deck;
}

QList<ForYouCard> groupInbox(const QList<ForYouCard>& cards) {
  const auto first = std::find_if(cards.begin(), cards.end(),
                                  [](const ForYouCard& c) { return c.category == ForYouCategory::inbox; });
  if (first == cards.end()) return cards;
  QList<ForYouCard> inbox;
  for (const ForYouCard& card : cards)
    if (card.category == ForYouCategory::inbox) inbox.append(card);
  auto rank = [](const ForYouCard& c) { return c.tier ? static_cast<int>(*c.tier) : 5; };
  std::stable_sort(inbox.begin(), inbox.end(),
                   [&rank](const ForYouCard& a, const ForYouCard& b) { return rank(a) < rank(b); });
  QList<ForYouCard> out(cards.begin(), first);
  out.append(inbox);
  for (auto it = first; it != cards.end(); ++it)
    if (it->category != ForYouCategory::inbox) out.append(*it);
  return out;
}

std::optional<ForYouConnect> ForYouConnect::tryParse(const Json& value) {
  const Json& need = at(value, "need");
  if (!need.is_object()) return std::nullopt;
  ForYouConnect connect;
  connect.accountId = textAt(need, "accountId").value_or(QString());
  connect.app = textAt(need, "app").value_or(QString());
  if (connect.accountId.isEmpty() || connect.app.isEmpty()) return std::nullopt;
  connect.appName = textAt(need, "appName").value_or(QString());
  connect.title = textAt(value, "title").value_or(QString());
  connect.body = textAt(value, "body").value_or(QString());
  if (const Json& use = at(value, "use"); use.is_array())
    for (const Json& entry : use)
      if (nonEmptyString(at(entry, "accountId")) && nonEmptyString(at(entry, "address")))
        connect.use.append(ConnectChoice{*textAt(entry, "accountId"), *textAt(entry, "address")});
  connect.connectLabel = textAt(value, "connectLabel").value_or(QStringLiteral("Connect ") + connect.appName);
  connect.notNowLabel = textAt(value, "notNowLabel").value_or(QStringLiteral("Not now"));
  return connect;
}

namespace foryou {

std::optional<ForYouOutcome> parseOutcome(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const QString kind = textAt(value, "kind").value_or(QString());
  if (kind == QLatin1String("task")) {
    const QString conversationId = textAt(value, "conversationId").value_or(QString());
    if (conversationId.isEmpty()) return std::nullopt;
    return ForYouTask{conversationId, at(value, "stays") == Json(true), at(value, "atStart") == Json(true)};
  }
  if (kind == QLatin1String("open")) {
    const QString url = textAt(value, "url").value_or(QString());
    if (url.isEmpty()) return std::nullopt;
    return ForYouOpen{url, textAt(value, "app")};
  }
  if (kind == QLatin1String("dismissed")) return ForYouDismissed{textAt(value, "said")};
  if (kind == QLatin1String("snoozed")) return ForYouSnoozed{};
  if (kind == QLatin1String("sending")) {
    auto send = PendingSend::parse(at(value, "send"));
    if (!send) return std::nullopt;
    return ForYouSending{std::move(*send)};
  }
  if (kind == QLatin1String("answered") || kind == QLatin1String("updated"))
    return ForYouAnswered{ForYouCard::tryParse(at(value, "card")), textAt(value, "said")};
  if (kind == QLatin1String("connect")) {
    auto connect = ForYouConnect::tryParse(value);
    if (!connect) return std::nullopt;
    return std::move(*connect);
  }
  const QString said = textAt(value, "said").value_or(QString()).trimmed();
  if (auto card = ForYouCard::tryParse(at(value, "card"))) return ForYouAnswered{std::move(card), orNone(said)};
  if (!said.isEmpty()) return ForYouSaid{said};
  return std::nullopt;
}

}  // namespace foryou

std::optional<QString> MeetingCard::inviteAgenda(const ForYouCard& card) {
  for (const ForYouFact& fact : card.facts)
    if (fact.label == QLatin1String("Agenda") && !fact.value.trimmed().isEmpty()) return fact.value;
  return std::nullopt;
}

QList<ForYouFact> MeetingCard::inviteRows(const ForYouCard& card) {
  QList<ForYouFact> rows;
  for (const ForYouFact& fact : card.facts)
    if (fact.label != QLatin1String("Agenda")) rows.append(fact);
  return rows;
}

MeetingPhase MeetingCard::phaseAt(const ForYouCard& card, const QDateTime& now) {
  if (inviteAnswer(card) == QStringLiteral("Declined")) return MeetingPhase::over;
  if (!card.startsAt) return MeetingPhase::later;
  const std::optional<QDateTime> end = card.endsAt ? card.endsAt : card.expiresAt;
  if (end && !(now < *end)) return MeetingPhase::over;
  if (!(now < *card.startsAt)) return MeetingPhase::live;
  if (now.msecsTo(*card.startsAt) <= 900 * 1000) return MeetingPhase::soon;
  return MeetingPhase::later;
}

std::optional<QString> MeetingCard::statusAt(const ForYouCard& card, const QDateTime& now) {
  switch (phaseAt(card, now)) {
    case MeetingPhase::soon: {
      const qint64 seconds = now.msecsTo(*card.startsAt) / 1000;
      if (seconds < 30) return QStringLiteral("Starting now");
      return QStringLiteral("Starts in %1 min").arg((seconds + 59) / 60);
    }
    case MeetingPhase::live: return QStringLiteral("In progress");
    default: return std::nullopt;
  }
}

QList<ForYouAction> MeetingCard::actionsAt(const ForYouCard& card, const QDateTime& now) {
  if (phaseAt(card, now) != MeetingPhase::live) return card.actions;
  QList<ForYouAction> shown;
  for (const ForYouAction& action : card.actions)
    if (action.style == ForYouActionStyle::link || action.style == ForYouActionStyle::dismiss) shown.append(action);
  return shown;
}

int HomeDeckPlace::indexIn(const QStringList& cardIds) const {
  if (cardIds.isEmpty()) return 0;
  if (cardId) {
    const qsizetype at = cardIds.indexOf(*cardId);
    if (at >= 0) return static_cast<int>(at);
  }
  return std::clamp(index, 0, static_cast<int>(cardIds.size()) - 1);
}

size_t qHash(const HomeDeckPlace& place, size_t seed) {
  return qHashMulti(seed, place.cardId.value_or(QString()), place.cardId.has_value(), place.index, place.touched);
}

}  // namespace vemba
