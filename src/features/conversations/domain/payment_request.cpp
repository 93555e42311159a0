/*
 * Reads payment records from loosely typed JSON and writes them back. Parsing gives none just for
 * a value that is not an object; a missing or mistyped member falls back to a default or stays
 * none. PaymentRequest passes its "link" member through LinkPay in both directions. Writing keeps
 * plain strings even when empty but leaves out absent optionals, so those are absent again when
 * read back.
 */
#include "features/conversations/domain/payment_request.h"

#include <cmath>

#include "core/utils/json_helpers.h"

namespace vemba {
namespace {

// Text or a number, trimmed; counts only when not empty.
std::optional<QString> lenient(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  // Booleans, nulls, lists and objects are treated like a missing key, so the conversion below
  // sees just text or a number.
  if (!it->is_string() && !it->is_number()) return std::nullopt;
  QString text = readString(object, key).trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

// A quoted number such as "2" is not converted: it gives the fallback, as a missing key does. The
// caller has already found a name in the item, so it is an object by this point.
int wholeNumber(const Json& object, std::string_view key, int fallback) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return fallback;
  return readInt(object, key, fallback);
}

void putOptional(Json& out, const char* key, const std::optional<QString>& value) {
  if (value) out[key] = value->toStdString();
}

}  // namespace

std::optional<LinkPay> LinkPay::parse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  LinkPay pay;
  pay.status = lenient(value, "status").value_or(QStringLiteral("pending_approval"));
  pay.amountText = lenient(value, "amountText").value_or(QString());
  pay.merchant = lenient(value, "merchant").value_or(QString());
  pay.approvalUrl = lenient(value, "approvalUrl").value_or(QString());
  // The contains check must come first, since operator[] on a const Json may not be given a
  // missing key.
  for (const Json& item : asJsonList(value.contains("items") ? value["items"] : Json())) {
    auto name = lenient(item, "name");
    // A nameless item is dropped and the rest still load. An item {"name": "Tea"} becomes quantity
    // 1 and unitAmount 0.
    if (!name) continue;
    pay.items.append(LinkPayItem{*name, wholeNumber(item, "quantity", 1), wholeNumber(item, "unitAmount", 0)});
  }
  pay.test = readBool(value, "test");
  pay.cardBrand = lenient(value, "cardBrand");
  pay.cardLast4 = lenient(value, "cardLast4");
  pay.note = lenient(value, "note");
  return pay;
}

Json LinkPay::toJson() const {
  Json out = Json::object();
  out["status"] = status.toStdString();
  out["amountText"] = amountText.toStdString();
  out["merchant"] = merchant.toStdString();
  out["approvalUrl"] = approvalUrl.toStdString();
  Json list = Json::array();
  for (const LinkPayItem& item : items)
    list.push_back(
        Json{{"name", item.name.toStdString()}, {"quantity", item.quantity}, {"unitAmount", item.unitAmount}});
  out["items"] = list;
  out["test"] = test;
  putOptional(out, "cardBrand", cardBrand);
  putOptional(out, "cardLast4", cardLast4);
  putOptional(out, "note", note);
  return out;
}

std::optional<PaymentRequest> PaymentRequest::parse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  PaymentRequest pay;
  if (auto upi = value.find("upi"); upi != value.end() && upi->is_object()) pay.uri = lenient(*upi, "uri");
  pay.qrFrameId = lenient(value, "qrFrameId");
  pay.total = lenient(value, "total");
  pay.site = lenient(value, "site").value_or(QString());
  pay.host = lenient(value, "host").value_or(QString());
  pay.url = lenient(value, "url").value_or(QString());
  pay.expiresAt = readDateOrNull(value, "expiresAt");
  // A link that is not an object leaves this none without losing the rest of the request.
  if (auto link = value.find("link"); link != value.end()) pay.link = LinkPay::parse(*link);
  return pay;
}

Json PaymentRequest::toJson() const {
  Json out = Json::object();
  // The uri goes back one level down, under "upi", where parse looks for it.
  if (uri) out["upi"] = Json{{"uri", uri->toStdString()}};
  putOptional(out, "qrFrameId", qrFrameId);
  putOptional(out, "total", total);
  out["site"] = site.toStdString();
  out["host"] = host.toStdString();
  out["url"] = url.toStdString();
  if (expiresAt) out["expiresAt"] = iso(*expiresAt).toStdString();
  if (link) out["link"] = link->toJson();
  return out;
}

}  // namespace vemba
