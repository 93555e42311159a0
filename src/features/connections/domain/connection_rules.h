#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <optional>

#include "features/connections/domain/connection.h"

namespace vemba {

enum class ConnectionSort { recent, frequent };
QString sortLabel(ConnectionSort sort);

struct RoutineSuggestion {
  QString name;
  QString instruction;
  QSet<int> days;  // ISO weekdays, Monday 1 .. Sunday 7
  int hour = 0;
  int minute = 0;
  bool operator==(const RoutineSuggestion&) const = default;
};

// Only the decimal digits of the text.
QString digitsOf(const QString& text);
// An optional "+" and digits, blanks, "(", ")", "." or "-" only, with 7 to 15 digits.
bool reachable(const QString& text);
// Whether the number says which country it is in: it starts with "+" or the "00" international prefix.
bool hasCountryCode(const QString& text);
// The number with its country code as digits ("+91 98450…" and "0091 98450…" give "9198450…"), or
// nothing when it has none.
std::optional<QString> internationalDigits(const QString& text);
// The number a channel uses: WhatsApp's own number when it is not blank, otherwise the phone (else
// the WhatsApp number).
QString numberFor(const Connection& connection, ConnectionChannel channel);
// Whether two numbers are the same line: equal once leading zeros go, or one ends with the other's
// last 8 or more digits.
bool sameNumber(const QString& a, const QString& b);
// "07:30" as minutes after midnight, as written ("24:00" gives 1,440); nothing for any other text.
std::optional<int> quietMinutes(const QString& text);
// Whether the moment's time of day in `zone` lies in the draft's quiet hours (start inclusive, end
// exclusive, wrapping midnight when the start is later). Equal or unreadable bounds mean none.
bool inQuietHours(const ConnectionDraft& draft, const QDateTime& moment,
                  const QTimeZone& zone = QTimeZone::systemTimeZone());
// Why the user may not be handed off to the connection now, or nothing.
std::optional<QString> contactBlock(const Connection& connection, const QDateTime& now,
                                    const QTimeZone& zone = QTimeZone::systemTimeZone());
// The address that opens the message or call outside the app, or nothing: for no usable number, and
// for WhatsApp when the number has no country code and none is given (click-to-chat reads every
// number as international). `countryCode` is added in front of such a number ("+91" or "91").
std::optional<QUrl> handoffUri(const Connection& connection, ConnectionChannel channel, const QString& message,
                               const QString& countryCode = {});
// Whether a WhatsApp hand-off to this connection needs the user to say the number's country code.
bool needsCountryCode(const Connection& connection, ConnectionChannel channel);
// A country calling code as typed ("+91", "91", "+1"): 1 to 3 digits, an optional "+" first.
std::optional<QString> countryCodeDigits(const QString& text);

QList<Connection> sortConnections(QList<Connection> connections, ConnectionSort sort);
bool matchesQuery(const Connection& connection, const QString& query);
QList<Connection> duplicatesOf(const ConnectionDraft& draft, const QList<Connection>& connections,
                               const std::optional<QString>& exceptId);
// The first thing to fix before the draft may be saved, as a sentence, or nothing.
std::optional<QString> draftProblem(const ConnectionDraft& draft);
RoutineSuggestion suggestedRoutine(const Connection& connection);

namespace ConnectionTexts {
inline const QString addName = QStringLiteral("Add a name.");
inline const QString checkNumber = QStringLiteral("Check the number: 7 to 15 digits, with its country code.");
inline const QString addNumber = QStringLiteral("Add a phone or WhatsApp number.");
inline const QString quietNeedsBoth = QStringLiteral("Quiet hours need a start and an end.");
}  // namespace ConnectionTexts

// The host of WhatsApp's click-to-chat addresses.
inline const QString clickToChatHost = QStringLiteral("wa.me");

}  // namespace vemba
