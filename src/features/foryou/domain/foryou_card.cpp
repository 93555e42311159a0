#include "features/foryou/domain/foryou_card.h"

#include "features/foryou/domain/foryou_json.h"

namespace vemba {
namespace {

using namespace foryou_json;

std::optional<ForYouTier> tierOf(const Json& object) {
  if (auto tier = foryou::parseTier(textAt(object, "tier"))) return tier;
  if (const Json& tags = at(object, "tags"); tags.is_array())
    for (const Json& tag : tags)
      if (auto tier = foryou::parseTier(textOf(tag))) return tier;
  return std::nullopt;
}

ForYouStatus statusOf(std::optional<ForYouTier> tier, const Json& object) {
  if (tier == ForYouTier::doing) return ForYouStatus::handling;
  const std::optional<QString> status = textAt(object, "status");
  if (!status) return tier == ForYouTier::needsOk || tier == ForYouTier::ask ? ForYouStatus::needsYou : ForYouStatus::watching;
  if (*status == QLatin1String("needs_you")) return ForYouStatus::needsYou;
  if (*status == QLatin1String("handling")) return ForYouStatus::handling;
  return ForYouStatus::watching;
}

// An integer as it is, a fraction cut, a numeric text parsed; anything else the fallback.
int wholeNumber(const Json& object, std::string_view key, int fallback) {
  const Json& value = at(object, key);
  if (value.is_boolean()) return fallback;
  return readInt(object, key, fallback);
}

QList<ForYouSource> sourcesOf(const Json& list) {
  QList<ForYouSource> out;
  for (const Json& entry : asJsonList(list)) {
    auto publisher = trimmedAt(entry, "publisher");
    const QString url = textAt(entry, "url").value_or(QString()).trimmed();
    if (!publisher || !url.startsWith(QLatin1String("http"))) continue;
    out.append(ForYouSource{*publisher, textAt(entry, "title").value_or(QString()).trimmed(), url,
                            textAt(entry, "date"), wholeNumber(entry, "credibility", 100)});
  }
  return out;
}

// Each entry's text form, trimmed (through readableText when `readable`), empties skipped.
QStringList textsOf(const Json& list, bool readable) {
  QStringList out;
  if (!list.is_array()) return out;
  for (const Json& entry : list) {
    auto text = textOf(entry);
    if (!text) continue;
    const QString shown = (readable ? readableText(text) : *text).trimmed();
    if (!shown.isEmpty()) out.append(shown);
  }
  return out;
}

std::optional<ForYouCard> readCard(const Json& value, bool withFull) {
  if (!value.is_object()) return std::nullopt;
  ForYouCard card;
  card.id = textAt(value, "id").value_or(QString()).trimmed();
  card.title = readableTitleAt(value, "title").value_or(QString());
  if (card.id.isEmpty() || card.title.isEmpty()) return std::nullopt;
  card.category = foryou::parseCategory(textAt(value, "category"));
  card.tier = tierOf(value);
  if (const Json& tier = at(value, "tier"); !card.tier && tier.is_string())
    card.rawTier = orNone(QString::fromStdString(tier.get_ref<const std::string&>()).trimmed());
  card.status = statusOf(card.tier, value);
  card.subtitle = readableAt(value, "subtitle");
  card.homeRows = std::clamp(wholeNumber(value, "homeRows", 2), 2, 4);
  card.body = readableAt(value, "body").value_or(QString());
  for (const Json& entry : asJsonList(at(value, "facts"))) {
    const QString factValue = readableText(textAt(entry, "value").value_or(QString())).trimmed();
    if (factValue.isEmpty()) continue;
    card.facts.append(ForYouFact{readableTitleAt(entry, "label").value_or(QString()), factValue});
  }
  card.actionsLabel = readableTitleAt(value, "actionsLabel");
  for (const Json& entry : asJsonList(at(value, "actions"))) {
    // Here an id is only tested for emptiness, not trimmed.
    if (textAt(entry, "id").value_or(QString()).isEmpty() || !readableTitleAt(entry, "label")) continue;
    card.actions.append(ForYouAction::fromJson(entry));
  }
  card.sources = sourcesOf(at(value, "sources"));
  card.createdAt = timeAt(value, "createdAt");
  card.expiresAt = timeAt(value, "expiresAt");
  card.startsAt = timeAt(value, "startsAt");
  card.endsAt = timeAt(value, "endsAt");
  card.kind = trimmedAt(value, "kind");
  card.label = readableAt(value, "label");
  if (const Json& rows = at(value, "rows"); rows.is_array())
    for (const Json& entry : rows)
      if (auto row = ForYouRow::tryParse(entry)) card.rows.append(*row);
  card.app = trimmedAt(value, "app");
  if (auto signature = textAt(value, "signature")) card.signature = signature->trimmed();
  card.signatureImage = readBool(value, "signatureImage");
  card.hidesWhenRead = readBool(value, "hidesWhenRead");
  card.needs = textsOf(at(value, "needs"), true);
  card.badge = trimmedAt(value, "badge");
  card.chips = textsOf(at(value, "chips"), false);
  card.account = trimmedAt(value, "account");
  card.layout = ForYouLayout::parse(at(value, "layout"));
  if (const Json& full = at(value, "full"); withFull && full.is_object()) {
    Json merged = value;
    for (auto it = full.begin(); it != full.end(); ++it) merged[it.key()] = it.value();
    merged["full"] = nullptr;
    card.full = readCard(merged, false);
  }
  card.tracker = ForYouTracker::tryParse(at(value, "tracker"));
  return card;
}

}  // namespace

std::optional<ForYouCard> ForYouCard::tryParse(const Json& value) {
  try {
    return readCard(value, true);
  } catch (const std::exception&) {
    // The readers above do not throw; this only keeps one odd card from failing a whole deck.
    return std::nullopt;
  }
}

bool ForYouCard::isList() const { return (body.contains(QLatin1Char('\n')) || !rows.isEmpty()) && !isReplyDraft(); }

std::optional<ForYouAction> ForYouCard::toggle() const {
  for (const ForYouAction& action : actions)
    if (action.style == ForYouActionStyle::toggle) return action;
  return std::nullopt;
}

std::optional<QString> ForYouCard::chipLabel() const {
  for (const char* name : {"daily_digest", "wa_summary", "wa_reply", "reply_drafts", "caller_intro"})
    if (isKind(name)) return label;
  return std::nullopt;
}

std::optional<QString> ForYouCard::doneLabel() const {
  if (tier != ForYouTier::done || !label || chipLabel()) return std::nullopt;
  return QStringLiteral("DONE · ") + label->toUpper();
}

}  // namespace vemba
