#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

#include "core/utils/format_error.h"
#include "core/utils/json.h"

namespace vemba {

// Lenient readers of back-end records: a missing, null or mistyped member reads as the fallback,
// never throws. Only asJson throws. None of them trims or changes text. `object` may be any value:
// a non-object has no members.

// The object itself; FormatError "Expected a JSON object, got <type>" for anything else.
const Json& asJson(const Json& value);
Json asJson(Json&& value);
// The objects of a list, in order, other elements dropped; empty for a non-list.
QList<Json> asJsonList(const Json& value);
// asJsonList of an object's "items"; empty for a non-object.
QList<Json> itemsOf(const Json& value);

// Text as it is; another non-null value in its text form (3 -> "3", true -> "true", lists and
// objects as compact JSON); the fallback when missing or null.
QString readString(const Json& object, std::string_view key, const QString& fallback = {});
std::optional<QString> readStringOrNull(const Json& object, std::string_view key);
// Every element in its text form (null -> "null"); nothing when the member is not a list.
std::optional<QStringList> readStringListOrNull(const Json& object, std::string_view key);
// An integer; another number cut toward zero; a text holding an integer (sign, decimal or "0x"
// hexadecimal digits, surrounding white space ignored); otherwise the fallback. Values beyond the
// range of int saturate.
int readInt(const Json& object, std::string_view key, int fallback = 0);
// Only a real boolean; the texts "true"/"false" and the numbers 1/0 read as the fallback.
bool readBool(const Json& object, std::string_view key, bool fallback = false);

// An ISO-8601 date-time text: a date ("2025-06-11" or "20250611"), optionally "T" or a blank and
// a time (hh, hh:mm, hh:mm:ss, with a fraction after "." or ","), optionally "Z" or an offset
// (+hh, +hh:mm, +hhmm). With a zone the result is UTC, without one it is local time. Fractions
// are kept to the millisecond (what QDateTime holds). Anything else reads as nothing.
std::optional<QDateTime> parseIsoDateTime(const QString& text);
// The same for UTF-8 text.
std::optional<QDateTime> parseIsoDateTimeUtf8(std::string_view text);
std::optional<QDateTime> readDateOrNull(const Json& object, std::string_view key);
// As readDateOrNull, with 1 January 1970 00:00 UTC in place of nothing.
QDateTime readDate(const Json& object, std::string_view key);

// UTC ISO-8601 with milliseconds: "2025-06-11T08:00:00.000Z". An invalid time gives empty text.
QString iso(const QDateTime& time);
std::optional<QString> isoOrNull(const std::optional<QDateTime>& time);

}  // namespace vemba
