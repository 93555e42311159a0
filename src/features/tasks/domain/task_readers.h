#pragma once

// The readers of the task and payment records, written once over any source of members: a decoded
// object (`JsonFields`, what the records' fromJson and parse use) or a live event's data (`EventData`,
// read in place by the task events, with no JSON tree). A source answers isObject, isString, isNumber,
// string, stringOrNull, integer, boolean, object and objects as the JSON helpers would.

#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>

#include "core/utils/json_fields.h"
#include "features/tasks/domain/browser_task.h"
#include "features/tasks/domain/payment_request.h"

namespace vemba::task_readers {

// The payments' rule for single values: text or a number, trimmed, not empty.
template <class Fields>
std::optional<QString> lenientText(const Fields& fields, std::string_view key) {
  if (!fields.isString(key) && !fields.isNumber(key)) return std::nullopt;
  QString text = fields.string(key).trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

// A number member cut towards zero; a numeric text is no number.
template <class Fields>
int wholeNumber(const Fields& fields, std::string_view key, int fallback) {
  return fields.isNumber(key) ? fields.integer(key, fallback) : fallback;
}

template <class Fields>
LinkPay linkPay(const Fields& fields) {
  LinkPay pay;
  pay.status = lenientText(fields, "status").value_or(QStringLiteral("pending_approval"));
  pay.amountText = lenientText(fields, "amountText").value_or(QString());
  pay.merchant = lenientText(fields, "merchant").value_or(QString());
  pay.approvalUrl = lenientText(fields, "approvalUrl").value_or(QString());
  for (const auto& item : fields.objects("items")) {
    std::optional<QString> name = lenientText(item, "name");
    if (!name) continue;
    pay.items.append(LinkPayItem{*name, wholeNumber(item, "quantity", 1), wholeNumber(item, "unitAmount", 0)});
  }
  pay.test = fields.boolean("test");
  pay.cardBrand = lenientText(fields, "cardBrand");
  pay.cardLast4 = lenientText(fields, "cardLast4");
  pay.note = lenientText(fields, "note");
  return pay;
}

template <class Fields>
PaymentRequest paymentRequest(const Fields& fields) {
  PaymentRequest pay;
  if (fields.isObject("upi")) pay.uri = lenientText(fields.object("upi"), "uri");
  pay.qrFrameId = lenientText(fields, "qrFrameId");
  pay.total = lenientText(fields, "total");
  pay.site = lenientText(fields, "site").value_or(QString());
  pay.host = lenientText(fields, "host").value_or(QString());
  pay.url = lenientText(fields, "url").value_or(QString());
  pay.expiresAt = fieldDateOrNull(fields, "expiresAt");
  if (fields.isObject("link")) pay.link = linkPay(fields.object("link"));
  return pay;
}

template <class Fields>
BrowserTask browserTask(const Fields& fields) {
  BrowserTask t;
  t.id = fields.string("id");
  t.conversationId = fields.stringOrNull("conversationId");
  t.goal = fields.string("goal");
  t.startUrl = fields.stringOrNull("startUrl");
  t.keepSignIn = fields.boolean("keepSignIn");
  t.status = parseTaskStatus(fields.string("status"));
  t.outcome = fields.stringOrNull("outcome");
  t.steps = fields.integer("steps");
  t.elapsed = std::chrono::milliseconds(fields.integer("elapsedMs"));
  t.finalUrl = fields.stringOrNull("finalUrl");
  if (fields.isObject("result")) {
    const auto result = fields.object("result");
    t.summary = result.stringOrNull("summary");
    t.amount = result.stringOrNull("amount");
    if (result.isObject("payment")) t.payment = paymentRequest(result.object("payment"));
  }
  t.error = fields.stringOrNull("error");
  if (fields.isObject("pending")) {
    const auto pending = fields.object("pending");
    t.question = pending.stringOrNull("question");
    t.cardId = pending.stringOrNull("cardId");
    t.pendingKind = pending.stringOrNull("kind");
    t.secret = pending.stringOrNull("secret");
  }
  t.createdAt = fieldDateOrNull(fields, "createdAt").value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
  return t;
}

template <class Fields>
TaskStep taskStep(const Fields& fields) {
  TaskStep s;
  s.step = fields.integer("step");
  s.action = fields.stringOrNull("action");
  s.target = fields.stringOrNull("target");
  s.detail = fields.stringOrNull("detail");
  s.outcome = fields.stringOrNull("outcome");
  s.error = fields.stringOrNull("error");
  s.url = fields.stringOrNull("url");
  s.frameId = fields.stringOrNull("frameId");
  s.at = fieldDateOrNull(fields, "at");
  s.narration = fields.stringOrNull("narration");
  return s;
}

}  // namespace vemba::task_readers
