#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "core/utils/json.h"
#include "features/settings/domain/routine.h"

namespace vemba {

enum class ConnectionKind { person, business };
// How the user prefers to reach a connection, in the order the form offers them.
enum class ConnectionChannel { whatsapp, call, sms };
enum class ActivityKind { request, handoff, note };

namespace ConnectionKinds {
// "business" is a business; anything else, absent included, a person.
ConnectionKind parse(const std::optional<QString>& wire);
QString wire(ConnectionKind kind);
}  // namespace ConnectionKinds

namespace ConnectionChannels {
// "call" and "sms"; anything else, absent included, is WhatsApp.
ConnectionChannel parse(const std::optional<QString>& wire);
QString wire(ConnectionChannel channel);
QString label(ConnectionChannel channel);
inline constexpr ConnectionChannel all[] = {ConnectionChannel::whatsapp, ConnectionChannel::call,
                                            ConnectionChannel::sms};
}  // namespace ConnectionChannels

ActivityKind parseActivityKind(const std::optional<QString>& wire);

// The editable fields of a connection, as the form fills them.
struct ConnectionDraft {
  ConnectionKind kind = ConnectionKind::person;
  QString name;
  QString phone;
  QString whatsapp;
  QString category = QStringLiteral("Others");
  QString role;
  QString services;
  QString instructions;
  QString language;
  QString address;
  QString location;
  QString contactPerson;
  QString hours;
  QString contactTimes;
  ConnectionChannel channel = ConnectionChannel::whatsapp;
  QString quietStart;  // "07:30" in the user's local time, or empty
  QString quietEnd;
  bool optedOut = false;

  // The 18 keys in order; texts trimmed (quiet hours as held); a person's business fields empty.
  Json toJson() const;
  // Reads the same keys from a connection object (texts as sent; category "Others" when absent).
  static ConnectionDraft fromJson(const Json& json);
  // From the reply of the parse endpoint: texts untrimmed, an empty channel is WhatsApp.
  static ConnectionDraft fromParsed(const Json& reply, const QString& defaultCategory);
  bool isBusiness() const { return kind == ConnectionKind::business; }
  bool operator==(const ConnectionDraft&) const = default;
};

// One trusted person or place.
struct Connection {
  QString id;
  ConnectionDraft draft;
  bool disconnected = false;
  bool suggestionDismissed = false;
  std::optional<QString> summary;  // of the last activity; none without one
  std::optional<QDateTime> lastContactedAt;
  int contactCount = 0;
  int activeRoutines = 0;

  // Nothing for a non-object or a blank id or name (both are kept trimmed).
  static std::optional<Connection> tryParse(const Json& json);
  // The phone, or else the WhatsApp number; a blank number counts as none.
  QString number() const;
  const QString& name() const { return draft.name; }
  bool operator==(const Connection&) const = default;
};

// One entry of a connection's history.
struct ConnectionActivity {
  QString id;
  ActivityKind kind = ActivityKind::note;
  QString summary;
  QString request;  // what the user asked, or the words of a hand-off
  bool needsAttention = false;
  bool dismissed = false;
  std::optional<QString> conversationId;
  QDateTime createdAt;

  // Nothing for a non-object, an empty id or a createdAt that is not a date.
  static std::optional<ConnectionActivity> tryParse(const Json& json);
  bool awaitsReview() const { return needsAttention && !dismissed; }
  bool operator==(const ConnectionActivity&) const = default;
};

struct ConnectionDetail {
  Connection connection;
  QList<ConnectionActivity> activity;
  QList<Routine> routines;

  static std::optional<ConnectionDetail> tryParse(const Json& json);
  bool operator==(const ConnectionDetail&) const = default;
};

}  // namespace vemba
