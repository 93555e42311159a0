/*
 * Moves payment records between JSON and their structs and derives what a payment card needs from
 * them: a site label, a UPI request and a QR frame. Both parse functions check for an object and
 * leave the members to the shared readers, while toJson writes the same keys back. The derived
 * values are worked out at each call and not stored.
 */
#include "features/tasks/domain/payment_request.h"

#include "core/utils/json_helpers.h"
#include "core/utils/json_fields.h"
#include "features/tasks/domain/site_names.h"
#include "features/tasks/domain/task_readers.h"

namespace vemba {

namespace {

// An absent value leaves its key out rather than writing null.
void putOptional(Json& out, const char* key, const std::optional<QString>& value) {
  if (value) out[key] = value->toStdString();
}

}  // namespace

std::optional<LinkPay> LinkPay::parse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  return task_readers::linkPay(JsonFields(value));
}

Json LinkPay::toJson() const {
  Json out = Json::object();
  out["status"] = status.toStdString();
  out["amountText"] = amountText.toStdString();
  out["merchant"] = merchant.toStdString();
  out["approvalUrl"] = approvalUrl.toStdString();
  // Starting from an array keeps "items" a list even when there is nothing to put in it.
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
  return task_readers::paymentRequest(JsonFields(value));
}

Json PaymentRequest::toJson() const {
  Json out = Json::object();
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

QString PaymentRequest::siteLabel() const {
  if (!site.isEmpty()) return site;
  // The host goes before the url; a blank one yields an empty name and ends as "the site".
  const QString from = host.isEmpty() ? url : host;
  if (from.isEmpty()) return QStringLiteral("the site");
  const QString name = siteName(from);
  return name.isEmpty() ? QStringLiteral("the site") : name;
}

std::optional<UpiRequest> PaymentRequest::upi() const {
  if (!uri) return std::nullopt;
  // The uri stays as text in the record, so one that does not read as a request still survives
  // toJson.
  return UpiRequest::fromUri(*uri);
}

std::optional<BrowserFrame> PaymentRequest::qrFrame() const {
  if (!qrFrameId || qrFrameId->isEmpty()) return std::nullopt;
  BrowserFrame frame;
  frame.frameId = *qrFrameId;
  frame.url = url;
  return frame;
}

bool saidPaid(const std::optional<QString>& answer, bool approved) {
  if (approved) return true;
  // The whole answer must match: " Paid " counts, "paid now" does not, and neither does a missing
  // answer.
  return answer && answer->trimmed().compare(QStringLiteral("paid"), Qt::CaseInsensitive) == 0;
}

}  // namespace vemba
