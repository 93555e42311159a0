#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "core/utils/json.h"

namespace vemba {

struct LinkPayItem {
  QString name;
  int quantity = 1;
  int unitAmount = 0;

  bool operator==(const LinkPayItem&) const = default;
};

// A payment through the Link wallet.
struct LinkPay {
  QString status = QStringLiteral("pending_approval");
  QString amountText;
  QString merchant;
  QString approvalUrl;
  QList<LinkPayItem> items;
  bool test = false;
  std::optional<QString> cardBrand;
  std::optional<QString> cardLast4;
  std::optional<QString> note;

  static std::optional<LinkPay> parse(const Json& value);
  Json toJson() const;
  bool operator==(const LinkPay&) const = default;
};

// The payment a task found at a checkout, carried by payment cards. Never fails to read.
struct PaymentRequest {
  std::optional<QString> uri;
  std::optional<QString> qrFrameId;
  std::optional<QString> total;
  QString site;
  QString host;
  QString url;
  std::optional<QDateTime> expiresAt;
  std::optional<LinkPay> link;

  static std::optional<PaymentRequest> parse(const Json& value);
  Json toJson() const;
  bool operator==(const PaymentRequest&) const = default;
};

}  // namespace vemba
