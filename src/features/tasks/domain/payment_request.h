#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "core/utils/json.h"
#include "features/browser/domain/browser_frame.h"
#include "features/tasks/domain/upi_request.h"

namespace vemba {

// Single values of both payment records are read by one lenient rule: text or a number becomes text,
// trimmed, and counts only when not empty; a boolean, list, object or null counts as absent.

// One line of a Link wallet payment. The card shows quantity times unitAmount (cents) as money.
struct LinkPayItem {
  QString name;
  int quantity = 1;
  int unitAmount = 0;

  bool operator==(const LinkPayItem&) const = default;
};

// A payment through the Link wallet, approved by the user in the wallet's own app.
struct LinkPay {
  // "needs_wallet", "pending_approval", "succeeded", "failed", ...: the card words each one.
  QString status = QStringLiteral("pending_approval");
  QString amountText;
  QString merchant;
  QString approvalUrl;
  // Only objects with a name; "quantity" and "unitAmount" only when numbers (cut towards zero).
  QList<LinkPayItem> items;
  // Only the JSON boolean true.
  bool test = false;
  std::optional<QString> cardBrand;
  std::optional<QString> cardLast4;
  // The server's own sentence, shown instead of the card's outcome text.
  std::optional<QString> note;

  // None unless the value is an object; never fails.
  static std::optional<LinkPay> parse(const Json& value);
  // "status", "amountText", "merchant", "approvalUrl", "items", "test" always; the card and note
  // only when present.
  Json toJson() const;
  bool operator==(const LinkPay&) const = default;
};

// What a browser task found at a checkout and hands to the user: a UPI address, the site's QR code
// frame, the total, or a Link payment. The same record is a payment card's "payment" and a task
// result's "payment". Reading what toJson wrote gives an equal record.
struct PaymentRequest {
  std::optional<QString> uri;  // "upi"."uri", only when "upi" is an object
  std::optional<QString> qrFrameId;
  std::optional<QString> total;
  QString site;
  QString host;
  QString url;
  std::optional<QDateTime> expiresAt;
  std::optional<LinkPay> link;

  // None unless the value is an object; never fails.
  static std::optional<PaymentRequest> parse(const Json& value);
  // In this order: "upi" {"uri"}, "qrFrameId", "total" when present; "site", "host", "url" always;
  // "expiresAt" (UTC ISO-8601) and "link" when present.
  Json toJson() const;
  bool operator==(const PaymentRequest&) const = default;

  // The site, else the brand-style name of the host (or the url); "the site" when all are empty.
  QString siteLabel() const;
  // The UPI request of the uri, when it reads as one.
  std::optional<UpiRequest> upi() const;
  // The frame holding the page's own QR code: the frame id with the page's url.
  std::optional<BrowserFrame> qrFrame() const;
};

// Whether the user said a payment card was paid: the answer "paid" (any case, blanks around it), or a
// card the server approved.
bool saidPaid(const std::optional<QString>& answer, bool approved);

}  // namespace vemba
