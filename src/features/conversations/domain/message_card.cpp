/*
 * Reads message cards from JSON or live events into typed structs and writes them back. The public
 * fromJson, parse and read functions wrap their source and hand it to shared templates, where
 * cardOf gathers the whole card with the help of smaller readers. Reading is lenient: unknown
 * kinds and statuses get a fallback, and unusable accounts or buttons are skipped. Writing leaves
 * out absent members and uses a single name where reading accepts two, so a card that is read and
 * written again may have a different shape but keeps those values.
 */
#include "features/conversations/domain/message_card.h"

#include <array>

#include "core/network/event_data.h"
#include "core/utils/debug_log.h"
#include "core/utils/json_fields.h"
#include "core/utils/wire_values.h"
#include "features/conversations/domain/record_json.h"
#include "features/tasks/domain/task_readers.h"

namespace vemba {

using namespace records;

namespace {

// Indexed by CardKind, so the order must follow the enum. The wire spelling can differ from the
// enumerator, as "human_check" does from humanCheck.
constexpr std::array<const char*, 7> kCardKinds{"approval",    "question", "connect",  "payment",
                                                "human_check", "takeover", "countdown"};
// Follows the order of CardStatus in the same way; a new status needs an entry at the matching
// position and a larger array size.
constexpr std::array<const char*, 7> kCardStatuses{"pending", "approved",  "denied", "answered",
                                                   "expired", "cancelled", "changed"};
constexpr std::array<const char*, 4> kCardChoices{"approve", "deny", "always", "answer"};

// The readers below are written once over any source of members (core/utils/json_fields.h): a fetched
// record's JsonFields or a live event's EventData, so that both read a card alike.

template <class Fields>
std::optional<QString> siteOf(const Fields& card, std::string_view key) {
  // A member that is missing or not an object gives no site, which lets the caller try another
  // key.
  if (!card.isObject(key)) return std::nullopt;
  return fieldTrimmed(card.object(key), "site");
}

template <class Fields>
std::optional<CardAccountRef> accountOf(const Fields& value) {
  // Both members must be strings and, below, not empty. An account with an id but no address is
  // dropped whole instead of being half filled.
  if (!value.isString("id") || !value.isString("address")) return std::nullopt;
  // The struct declares address before id. Both are QString, so swapping these two values would
  // still compile.
  CardAccountRef ref{value.string("address"), value.string("id")};
  if (ref.id.isEmpty() || ref.address.isEmpty()) return std::nullopt;
  return ref;
}

template <class Fields>
CardAction actionOf(const Fields& fields) {
  // Missing strings take the reader's default, but a missing kind becomes "click", the same
  // default the struct declares.
  return CardAction{
      .label = fields.string("label"),
      .site = fields.string("site"),
      .host = fields.string("host"),
      .url = fields.string("url"),
      .kind = fields.stringOrNull("kind").value_or(QStringLiteral("click")),
  };
}

template <class Fields>
std::optional<ConnectAccounts> accountsOf(const Fields& card) {
  ConnectAccounts accounts;
  if (card.isObject("account")) accounts.account = accountOf(card.object("account"));
  // Unusable candidates are skipped one by one, so a bad entry does not cost the card its good
  // ones.
  for (const Fields& item : card.objects("use"))
    if (auto ref = accountOf(item)) accounts.use.append(*ref);
  // Either part is enough: a card with only candidates still yields accounts, with account left
  // empty.
  if (!accounts.account && accounts.use.isEmpty()) return std::nullopt;
  return accounts;
}

template <class Fields>
MessageCard cardOf(const Fields& fields) {
  MessageCard card;
  card.kind = parseCardKind(fields.stringOrNull("kind"));
  // An unknown or absent status becomes expired and not pending, so a card this code cannot
  // interpret is not shown as open for an answer.
  card.status = parseCardStatus(fields.stringOrNull("status"));
  card.title = fields.string("title");
  card.detail = fields.stringOrNull("detail");
  card.options = fields.strings("options");
  card.answer = fields.stringOrNull("answer");
  card.toolkit = fields.stringOrNull("toolkit");
  card.url = fields.stringOrNull("url");
  card.taskId = fields.stringOrNull("taskId");
  card.secret = fields.boolean("secret");
  // keepOffer wins when both offers name a site; saveOffer is consulted only if the first gives
  // none. Which of the two supplied it is not recorded.
  card.site = siteOf(fields, "keepOffer");
  if (!card.site) card.site = siteOf(fields, "saveOffer");
  // Either name sets the flag, and toJson writes it back as askUsername.
  card.askUsername = fields.boolean("askAccount") || fields.boolean("askUsername");
  if (fields.isObject("action")) card.action = actionOf(fields.object("action"));
  card.alwaysAllows = fieldTrimmed(fields, "alwaysAllows");
  card.email = fields.boolean("email");
  card.look = fieldTrimmed(fields, "look");
  card.done = fieldTrimmed(fields, "done");
  card.hint = fieldTrimmed(fields, "hint");
  card.signature = fields.stringOrNull("signature");
  card.signatureImage = fields.boolean("signatureImage");
  if (fields.isObject("payment")) card.payment = task_readers::paymentRequest(fields.object("payment"));
  card.media = mediaRefsOf(fields.objects("media"));
  card.choices = optionPhotosFrom(fields.objects("choices"));
  for (const Fields& item : fields.objects("actions")) {
    // A button needs both its label and its style as strings; one lacking either is left out, and
    // the order of the others is kept.
    if (!item.isString("label") || !item.isString("style")) continue;
    card.actions.append(CardActionButton{item.string("label"), item.string("style")});
  }
  card.accounts = accountsOf(fields);
  // Rows are kept as plain JSON instead of being parsed into a type, so toJson can write them back
  // as they were held.
  for (const Fields& row : fields.objects("rows")) card.rows.append(row.json());
  card.step = fieldTrimmed(fields, "step");
  // A send with a mistyped member reads as no send; the card (and the page or event it came in) stays.
  if (fields.isObject("send")) card.send = PendingSend::read(fields.object("send"));
  return card;
}

Json accountJson(const CardAccountRef& ref) { return Json{{"id", text(ref.id)}, {"address", text(ref.address)}}; }

}  // namespace

// The enum value is the array index and is not range-checked, so it must be one of the declared
// enumerators.
QString wireValue(CardKind kind) { return QLatin1String(kCardKinds[static_cast<size_t>(kind)]); }
QString wireValue(CardStatus status) { return QLatin1String(kCardStatuses[static_cast<size_t>(status)]); }
QString wireValue(CardChoice choice) { return QLatin1String(kCardChoices[static_cast<size_t>(choice)]); }
CardKind parseCardKind(const std::optional<QString>& wire) { return parseWire(wire, kCardKinds, CardKind::question); }
CardStatus parseCardStatus(const std::optional<QString>& wire) {
  return parseWire(wire, kCardStatuses, CardStatus::expired);
}

CardAction CardAction::fromJson(const Json& json) { return actionOf(JsonFields(json)); }

Json CardAction::toJson() const {
  return Json{
      {"label", text(label)}, {"site", text(site)}, {"host", text(host)}, {"url", text(url)}, {"kind", text(kind)}};
}

// Expects the whole card object, because "account" and "use" sit directly among the card's
// members.
std::optional<ConnectAccounts> ConnectAccounts::parse(const Json& card) { return accountsOf(JsonFields(card)); }

Json ConnectAccounts::toJson() const {
  Json out = Json::object();
  if (account) out["account"] = accountJson(*account);
  if (!use.isEmpty()) {
    Json list = Json::array();
    for (const CardAccountRef& ref : use) list.push_back(accountJson(ref));
    out["use"] = list;
  }
  return out;
}

MessageCard MessageCard::fromJson(const Json& json) { return cardOf(JsonFields(json)); }

MessageCard MessageCard::read(const JsonFields& fields) { return cardOf(fields); }

MessageCard MessageCard::read(const EventData& data) { return cardOf(data); }

// Kind, status and title are written every time. Other members appear only when they hold
// something, and flags only when true, so a reader must treat a missing flag as false.
Json MessageCard::toJson() const {
  Json out = Json::object();
  out["kind"] = text(wireValue(kind));
  out["status"] = text(wireValue(status));
  out["title"] = text(title);
  if (detail) out["detail"] = text(*detail);
  // Options can be present yet empty, and then an empty array is written; media, choices, actions
  // and rows have no such distinction and are left out when empty.
  if (options) {
    Json list = Json::array();
    for (const QString& option : *options) list.push_back(text(option));
    out["options"] = list;
  }
  if (answer) out["answer"] = text(*answer);
  if (toolkit) out["toolkit"] = text(*toolkit);
  if (url) out["url"] = text(*url);
  if (taskId) out["taskId"] = text(*taskId);
  if (secret) out["secret"] = true;
  // Written as saveOffer even when the site was read from keepOffer; siteOf finds it there on the
  // next read.
  if (site) out["saveOffer"] = Json{{"site", text(*site)}};
  if (askUsername) out["askUsername"] = true;
  if (action) out["action"] = action->toJson();
  if (alwaysAllows) out["alwaysAllows"] = text(*alwaysAllows);
  if (email) out["email"] = true;
  if (look) out["look"] = text(*look);
  if (done) out["done"] = text(*done);
  if (!rows.isEmpty()) {
    Json list = Json::array();
    for (const Json& row : rows) list.push_back(row);
    out["rows"] = list;
  }
  if (step) out["step"] = text(*step);
  if (hint) out["hint"] = text(*hint);
  if (signature) out["signature"] = text(*signature);
  if (signatureImage) out["signatureImage"] = true;
  if (payment) out["payment"] = payment->toJson();
  if (!media.isEmpty()) out["media"] = MediaRef::listToJson(media);
  if (!choices.isEmpty()) {
    Json list = Json::array();
    for (const OptionPhoto& choice : choices)
      list.push_back(Json{{"option", text(choice.option)}, {"photo", choice.photo.toJson()}});
    out["choices"] = list;
  }
  if (send) out["send"] = send->toJson();
  if (!actions.isEmpty()) {
    Json list = Json::array();
    for (const CardActionButton& button : actions)
      list.push_back(Json{{"label", text(button.label)}, {"style", text(button.style)}});
    out["actions"] = list;
  }
  if (accounts) {
    const Json written = accounts->toJson();
    // Copies "account" and "use" up into the card itself, where accountsOf looks for them. Nested
    // under a key of their own they would be lost on the next read.
    for (auto it = written.begin(); it != written.end(); ++it) out[it.key()] = it.value();
  }
  return out;
}

bool MessageCard::opensInApp() const { return url && url->startsWith(u'/') && !url->startsWith(QStringLiteral("//")); }

// Compared member by member, so a new field of MessageCard has to be added here, or cards that
// differ only in it will count as equal.
bool MessageCard::operator==(const MessageCard& o) const {
  return kind == o.kind && status == o.status && title == o.title && detail == o.detail && options == o.options &&
         answer == o.answer && toolkit == o.toolkit && url == o.url && taskId == o.taskId && secret == o.secret &&
         site == o.site && askUsername == o.askUsername && action == o.action && alwaysAllows == o.alwaysAllows &&
         email == o.email && look == o.look && done == o.done && hint == o.hint && signature == o.signature &&
         signatureImage == o.signatureImage && payment == o.payment && media == o.media && choices == o.choices &&
         actions == o.actions && accounts == o.accounts && send == o.send;
}

}  // namespace vemba
