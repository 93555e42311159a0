#include "features/tasks/domain/payment_request.h"

#include "core/utils/json_helpers.h"
#include "core/utils/json_fields.h"
#include "features/tasks/domain/task_readers.h"

namespace vemba {

namespace {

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

}  // namespace vemba
