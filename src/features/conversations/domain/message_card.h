#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/utils/json.h"
#include "features/media/domain/media_ref.h"
#include "features/conversations/domain/option_photos.h"
#include "features/tasks/domain/payment_request.h"
#include "features/conversations/domain/pending_send.h"

namespace vemba {

class EventData;
class JsonFields;

enum class CardKind { approval, question, connect, payment, humanCheck, takeover, countdown };
enum class CardStatus { pending, approved, denied, answered, expired, cancelled, changed };
enum class CardChoice { approve, deny, always, answer };

QString wireValue(CardKind kind);
QString wireValue(CardStatus status);
QString wireValue(CardChoice choice);
CardKind parseCardKind(const std::optional<QString>& wire);
CardStatus parseCardStatus(const std::optional<QString>& wire);

// The browser action a card offers.
struct CardAction {
  QString label;
  QString site;
  QString host;
  QString url;
  QString kind = QStringLiteral("click");

  static CardAction fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const CardAction&) const = default;
};

// An account a connect card names: its address and id.
struct CardAccountRef {
  QString address;
  QString id;

  bool operator==(const CardAccountRef&) const = default;
};

// The account a connect card should use and the candidates.
struct ConnectAccounts {
  std::optional<CardAccountRef> account;
  QList<CardAccountRef> use;

  // Read from the card object itself; none when it names no usable account at all.
  static std::optional<ConnectAccounts> parse(const Json& card);
  Json toJson() const;
  bool operator==(const ConnectAccounts&) const = default;
};

// A labelled button of a card.
struct CardActionButton {
  QString label;
  QString style;

  bool operator==(const CardActionButton&) const = default;
};

// The card a card message carries.
struct MessageCard {
  CardKind kind = CardKind::question;
  CardStatus status = CardStatus::expired;
  QString title;
  std::optional<QString> detail;
  std::optional<QStringList> options;
  std::optional<QString> answer;
  std::optional<QString> toolkit;
  std::optional<QString> url;
  std::optional<QString> taskId;
  bool secret = false;
  std::optional<QString> site;
  bool askUsername = false;
  std::optional<CardAction> action;
  std::optional<QString> alwaysAllows;
  bool email = false;
  std::optional<QString> look;
  std::optional<QString> done;
  std::optional<QString> hint;
  std::optional<QString> signature;
  bool signatureImage = false;
  std::optional<PaymentRequest> payment;
  QList<MediaRef> media;
  QList<OptionPhoto> choices;
  QList<CardActionButton> actions;
  std::optional<ConnectAccounts> accounts;
  QList<Json> rows;
  std::optional<QString> step;
  std::optional<PendingSend> send;

  // Never throws: a member that cannot be read takes its default.
  static MessageCard fromJson(const Json& json);
  // The same from a record's members or a live event's data, read in place.
  static MessageCard read(const JsonFields& fields);
  static MessageCard read(const EventData& data);
  Json toJson() const;
  // An in-app location rather than a web address.
  bool opensInApp() const;

  // rows and step do not count.
  bool operator==(const MessageCard& other) const;
};

}  // namespace vemba
