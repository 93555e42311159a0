#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/utils/json.h"

namespace vemba {

// A UPI payment request ("upi://pay?pa=…&pn=…&am=…") as the payment page offered it. Equal by uri.
struct UpiRequest {
  QString uri;           // trimmed, as received
  QString payeeAddress;  // "pa", never empty
  QString payeeName;     // "pn", readable (a name encoded twice or three times over comes out plain)
  QString amount;        // "am", trimmed, unparsed

  // Reads the object's "uri": the scheme "upi" in any case, a query that decodes strictly (UTF-8,
  // "+" a space) and a non-blank "pa"; none otherwise. Never throws.
  static std::optional<UpiRequest> parse(const Json& object);
  static std::optional<UpiRequest> fromUri(const QString& uri);

  QString payeeLabel() const { return payeeName.isEmpty() ? payeeAddress : payeeName; }
  // "₹" and the amount with Indian grouping and two decimals; none unless it is a number above 0.
  std::optional<QString> amountLabel() const;
  // 1234567 gives 12,34,567: the last three digits, then pairs.
  static QString indianGroups(const QString& digits);

  bool operator==(const UpiRequest& other) const { return uri == other.uri; }
};

// The UPI apps a request can be handed to, in the order offered.
enum class UpiApp { googlePay, phonePe, paytm, cred, other };

struct UpiAppInfo {
  QString name;  // the value's name: "googlePay"
  QString label;
  QString scheme;
  QString path;
  QString logo;  // empty: no logo
  quint32 tile;     // monogram colours, 0xAARRGGBB
  quint32 letters;
  QString monogram;
};

namespace upi_apps {

const UpiAppInfo& info(UpiApp app);
// googlePay, phonePe, paytm, cred, on every platform.
QList<UpiApp> forPlatform();
// scheme + "://" + path, and "?" + the request's query taken verbatim when it has one.
QString uriFor(UpiApp app, const UpiRequest& request);

}  // namespace upi_apps

}  // namespace vemba
