#include "features/conversations/domain/message_card.h"

#include <array>

#include "core/utils/debug_log.h"
#include "core/utils/wire_values.h"
#include "features/conversations/domain/record_json.h"

namespace vemba {

using namespace records;

namespace {

constexpr std::array<const char*, 7> kCardKinds{"approval",    "question", "connect",  "payment",
                                                "human_check", "takeover", "countdown"};
constexpr std::array<const char*, 7> kCardStatuses{"pending", "approved",  "denied", "answered",
                                                   "expired", "cancelled", "changed"};
constexpr std::array<const char*, 4> kCardChoices{"approve", "deny", "always", "answer"};

std::optional<QString> siteOf(const Json& card, std::string_view key) {
  const Json& offer = member(card, key);
  if (!offer.is_object()) return std::nullopt;
  return trimmedOptional(offer, "site");
}

std::optional<CardAccountRef> accountOf(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const Json& id = member(value, "id");
  const Json& address = member(value, "address");
  if (!id.is_string() || !address.is_string()) return std::nullopt;
  CardAccountRef ref{QString::fromStdString(address.get<std::string>()), QString::fromStdString(id.get<std::string>())};
  if (ref.id.isEmpty() || ref.address.isEmpty()) return std::nullopt;
  return ref;
}

Json accountJson(const CardAccountRef& ref) { return Json{{"id", text(ref.id)}, {"address", text(ref.address)}}; }

}  // namespace

QString wireValue(CardKind kind) { return QLatin1String(kCardKinds[static_cast<size_t>(kind)]); }
QString wireValue(CardStatus status) { return QLatin1String(kCardStatuses[static_cast<size_t>(status)]); }
QString wireValue(CardChoice choice) { return QLatin1String(kCardChoices[static_cast<size_t>(choice)]); }
CardKind parseCardKind(const std::optional<QString>& wire) { return parseWire(wire, kCardKinds, CardKind::question); }
CardStatus parseCardStatus(const std::optional<QString>& wire) {
  return parseWire(wire, kCardStatuses, CardStatus::expired);
}

CardAction CardAction::fromJson(const Json& json) {
  return CardAction{
      .label = readString(json, "label"),
      .site = readString(json, "site"),
      .host = readString(json, "host"),
      .url = readString(json, "url"),
      .kind = readStringOrNull(json, "kind").value_or(QStringLiteral("click")),
  };
}

Json CardAction::toJson() const {
  return Json{
      {"label", text(label)}, {"site", text(site)}, {"host", text(host)}, {"url", text(url)}, {"kind", text(kind)}};
}

std::optional<ConnectAccounts> ConnectAccounts::parse(const Json& card) {
  ConnectAccounts accounts;
  accounts.account = accountOf(member(card, "account"));
  for (const Json& item : asJsonList(member(card, "use")))
    if (auto ref = accountOf(item)) accounts.use.append(*ref);
  if (!accounts.account && accounts.use.isEmpty()) return std::nullopt;
  return accounts;
}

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

MessageCard MessageCard::fromJson(const Json& json) {
  MessageCard card;
  card.kind = parseCardKind(readStringOrNull(json, "kind"));
  card.status = parseCardStatus(readStringOrNull(json, "status"));
  card.title = readString(json, "title");
  card.detail = readStringOrNull(json, "detail");
  card.options = readStringListOrNull(json, "options");
  card.answer = readStringOrNull(json, "answer");
  card.toolkit = readStringOrNull(json, "toolkit");
  card.url = readStringOrNull(json, "url");
  card.taskId = readStringOrNull(json, "taskId");
  card.secret = readBool(json, "secret");
  card.site = siteOf(json, "keepOffer");
  if (!card.site) card.site = siteOf(json, "saveOffer");
  card.askUsername = readBool(json, "askAccount") || readBool(json, "askUsername");
  if (const Json& action = member(json, "action"); action.is_object()) card.action = CardAction::fromJson(action);
  card.alwaysAllows = trimmedOptional(json, "alwaysAllows");
  card.email = readBool(json, "email");
  card.look = trimmedOptional(json, "look");
  card.done = trimmedOptional(json, "done");
  card.hint = trimmedOptional(json, "hint");
  card.signature = readStringOrNull(json, "signature");
  card.signatureImage = readBool(json, "signatureImage");
  card.payment = PaymentRequest::parse(member(json, "payment"));
  card.media = MediaRef::listOf(member(json, "media"));
  card.choices = optionPhotosOf(member(json, "choices"));
  for (const Json& item : asJsonList(member(json, "actions"))) {
    const Json& label = member(item, "label");
    const Json& style = member(item, "style");
    if (!label.is_string() || !style.is_string()) continue;
    card.actions.append(CardActionButton{QString::fromStdString(label.get<std::string>()),
                                         QString::fromStdString(style.get<std::string>())});
  }
  card.accounts = ConnectAccounts::parse(json);
  card.rows = asJsonList(member(json, "rows"));
  card.step = trimmedOptional(json, "step");
  // A send with a mistyped member reads as no send; the card (and the page or event it came in) stays.
  card.send = PendingSend::parse(member(json, "send"));
  return card;
}

Json MessageCard::toJson() const {
  Json out = Json::object();
  out["kind"] = text(wireValue(kind));
  out["status"] = text(wireValue(status));
  out["title"] = text(title);
  if (detail) out["detail"] = text(*detail);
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
    for (auto it = written.begin(); it != written.end(); ++it) out[it.key()] = it.value();
  }
  return out;
}

bool MessageCard::opensInApp() const { return url && url->startsWith(u'/') && !url->startsWith(QStringLiteral("//")); }

bool MessageCard::operator==(const MessageCard& o) const {
  return kind == o.kind && status == o.status && title == o.title && detail == o.detail && options == o.options &&
         answer == o.answer && toolkit == o.toolkit && url == o.url && taskId == o.taskId && secret == o.secret &&
         site == o.site && askUsername == o.askUsername && action == o.action && alwaysAllows == o.alwaysAllows &&
         email == o.email && look == o.look && done == o.done && hint == o.hint && signature == o.signature &&
         signatureImage == o.signatureImage && payment == o.payment && media == o.media && choices == o.choices &&
         actions == o.actions && accounts == o.accounts && send == o.send;
}

}  // namespace vemba
