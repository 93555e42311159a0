/*
 * Cards are built from server JSON by one tolerant reader: a value that is not an object, or has
 * no id or title, gives none, while many other fields fall back to a default. Node stands in front
 * of both Json and simdjson values, so the same rules hold whichever decoder was used. Small
 * helpers settle tier, status, sources and text lists, and the card's own methods derive display
 * choices from the fields read.
 */
#include "features/foryou/domain/foryou_card.h"

#include "features/foryou/domain/foryou_json.h"

namespace vemba {
namespace {

using namespace foryou_json;

std::optional<ForYouTier> tierOf(const Node& object) {
  // The card's own tier wins; the tags are searched only when it does not parse, and the first tag
  // that names a tier decides.
  if (auto tier = foryou::parseTier(textAt(object, "tier"))) return tier;
  for (const Node tag : at(object, "tags").items())
    if (auto tier = foryou::parseTier(textOf(tag))) return tier;
  return std::nullopt;
}

ForYouStatus statusOf(std::optional<ForYouTier> tier, const Node& object) {
  // The doing tier overrides whatever status was sent.
  if (tier == ForYouTier::doing) return ForYouStatus::handling;
  const std::optional<QString> status = textAt(object, "status");
  // The tier decides only when the status is absent. Tier ask without a status gives needsYou, but
  // tier ask with an unknown status text falls through to watching.
  if (!status) return tier == ForYouTier::needsOk || tier == ForYouTier::ask ? ForYouStatus::needsYou : ForYouStatus::watching;
  if (*status == QLatin1String("needs_you")) return ForYouStatus::needsYou;
  if (*status == QLatin1String("handling")) return ForYouStatus::handling;
  return ForYouStatus::watching;
}

// An integer as it is, a fraction cut, a numeric text parsed; anything else the fallback.
int wholeNumber(const Node& object, std::string_view key, int fallback) {
  // Booleans are ruled out before intAt sees them, so true gives the fallback and not a number.
  if (at(object, key).isBool()) return fallback;
  return intAt(object, key, fallback);
}

QList<ForYouSource> sourcesOf(const Node& list) {
  QList<ForYouSource> out;
  for (const Node entry : list.items()) {
    if (!entry.isObject()) continue;
    auto publisher = trimmedAt(entry, "publisher");
    const QString url = textAt(entry, "url").value_or(QString()).trimmed();
    // A source needs both a publisher and an address; the prefix test is case-sensitive and also
    // admits https. A missing title is let through as empty.
    if (!publisher || !url.startsWith(QLatin1String("http"))) continue;
    out.append(ForYouSource{*publisher, textAt(entry, "title").value_or(QString()).trimmed(), url,
                            textAt(entry, "date"), wholeNumber(entry, "credibility", 100)});
  }
  return out;
}

// Each entry's text form, trimmed (through readableText when `readable`), empties skipped.
QStringList textsOf(const Node& list, bool readable) {
  QStringList out;
  for (const Node entry : list.items()) {
    auto text = textOf(entry);
    if (!text) continue;
    // Trimming comes after the conversion, so a text that turns out blank only then is skipped
    // too.
    const QString shown = (readable ? readableText(text) : *text).trimmed();
    if (!shown.isEmpty()) out.append(shown);
  }
  return out;
}

// withFull is true for a card from the server and false for its full version, which limits the
// recursion to one level.
std::optional<ForYouCard> readCard(const Node& value, bool withFull) {
  if (!value.isObject()) return std::nullopt;
  ForYouCard card;
  card.id = textAt(value, "id").value_or(QString()).trimmed();
  card.title = readableTitleAt(value, "title").value_or(QString());
  if (card.id.isEmpty() || card.title.isEmpty()) return std::nullopt;
  card.category = foryou::parseCategory(textAt(value, "category"));
  card.tier = tierOf(value);
  // The raw text is kept only when neither the tier nor a tag was recognised, so card.tier and
  // card.rawTier are not both set.
  if (const Node tier = at(value, "tier"); !card.tier && tier.isString()) card.rawTier = orNone(stringText(tier).trimmed());
  card.status = statusOf(card.tier, value);
  card.subtitle = readableAt(value, "subtitle");
  // A missing value gives 2, 0 is raised to 2 and 7 is lowered to 4.
  card.homeRows = std::clamp(wholeNumber(value, "homeRows", 2), 2, 4);
  card.body = readableAt(value, "body").value_or(QString());
  const Node::Items facts = at(value, "facts").items();
  reserveFor(card.facts, facts);
  for (const Node entry : facts) {
    if (!entry.isObject()) continue;
    const QString factValue = readableText(textAt(entry, "value").value_or(QString())).trimmed();
    // A fact without a value is dropped, whereas one without a label stays with an empty label.
    if (factValue.isEmpty()) continue;
    card.facts.append(ForYouFact{readableTitleAt(entry, "label").value_or(QString()), factValue});
  }
  card.actionsLabel = readableTitleAt(value, "actionsLabel");
  const Node::Items actions = at(value, "actions").items();
  reserveFor(card.actions, actions);
  for (const Node entry : actions) {
    if (!entry.isObject()) continue;
    // Read first, then judged by what was read: the id as sent (here only tested for emptiness, not
    // trimmed) and the readable label, which is empty exactly when readableTitleAt reads none.
    ForYouAction action = ForYouAction::read(entry);
    if (action.id.isEmpty() || action.label.isEmpty()) continue;
    card.actions.append(std::move(action));
  }
  card.sources = sourcesOf(at(value, "sources"));
  card.createdAt = timeAt(value, "createdAt");
  card.expiresAt = timeAt(value, "expiresAt");
  card.startsAt = timeAt(value, "startsAt");
  card.endsAt = timeAt(value, "endsAt");
  card.kind = trimmedAt(value, "kind");
  card.label = readableAt(value, "label");
  const Node::Items rows = at(value, "rows").items();
  reserveFor(card.rows, rows);
  for (const Node entry : rows)
    if (auto row = ForYouRow::tryRead(entry)) card.rows.append(std::move(*row));
  card.app = trimmedAt(value, "app");
  if (auto signature = textAt(value, "signature")) card.signature = signature->trimmed();
  card.signatureImage = boolAt(value, "signatureImage");
  card.hidesWhenRead = boolAt(value, "hidesWhenRead");
  // Needs go through readableText while chips are kept as sent, apart from trimming.
  card.needs = textsOf(at(value, "needs"), true);
  card.badge = trimmedAt(value, "badge");
  card.chips = textsOf(at(value, "chips"), false);
  card.account = trimmedAt(value, "account");
  card.layout = ForYouLayout::read(at(value, "layout"));
  if (const Node full = at(value, "full"); withFull && full.isObject()) {
    // A one-level merge of the card and its full version, over Json values of their own (rare enough).
    Json merged = value.toJson();
    const Json over = full.toJson();
    // Keys of the full version win and the rest are inherited: a card with title T and body
    // "short", whose full holds only body "long", gets a full card with title T and body "long".
    for (auto it = over.begin(); it != over.end(); ++it) merged[it.key()] = it.value();
    // Without this the merged object would still carry the full version it was made from.
    merged["full"] = nullptr;
    // merged has to outlive this call, as the reader works on it through a Node. Should the full
    // version blank the id or title, only the full card is none.
    card.full = readCard(Node(merged), false);
  }
  card.tracker = ForYouTracker::tryRead(at(value, "tracker"));
  return card;
}

}  // namespace

std::optional<ForYouCard> ForYouCard::tryParse(const Json& value) { return tryRead(Node(value)); }

std::optional<ForYouCard> ForYouCard::tryRead(const Node& value) {
  try {
    return readCard(value, true);
  } catch (const std::exception&) {
    // The readers above do not throw; this only keeps one odd card from failing a whole deck.
    return std::nullopt;
  }
}

// Several lines of body or at least one row make a list, but a reply draft is not one even when
// its text has line breaks.
bool ForYouCard::isList() const { return (body.contains(QLatin1Char('\n')) || !rows.isEmpty()) && !isReplyDraft(); }

std::optional<ForYouAction> ForYouCard::toggle() const {
  for (const ForYouAction& action : actions)
    if (action.style == ForYouActionStyle::toggle) return action;
  return std::nullopt;
}

// For the kinds named here the label serves as the chip. The result can still be none when such a
// card came without a label.
std::optional<QString> ForYouCard::chipLabel() const {
  for (const char* name : {"daily_digest", "wa_summary", "wa_reply", "reply_drafts", "caller_intro"})
    if (isKind(name)) return label;
  return std::nullopt;
}

std::optional<QString> ForYouCard::doneLabel() const {
  // A label already used as a chip is not repeated here. A done card of another kind labelled
  // "Travel" gives "DONE · TRAVEL".
  if (tier != ForYouTier::done || !label || chipLabel()) return std::nullopt;
  return QStringLiteral("DONE · ") + label->toUpper();
}

}  // namespace vemba
