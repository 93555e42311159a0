#pragma once

#include <QString>

#include <optional>
#include <string_view>

#include "core/text/readable_text.h"
#include "core/utils/json.h"
#include "core/utils/json_helpers.h"

// Small readers shared by the For You records. None of them throws on any JSON shape.
namespace vemba::foryou_json {

// The member, or null (also for a non-object).
const Json& at(const Json& object, std::string_view key);
// A value's text form: a string as it is, null as none, anything else as compact JSON ("3", "true").
std::optional<QString> textOf(const Json& value);
inline std::optional<QString> textAt(const Json& object, std::string_view key) { return textOf(at(object, key)); }
// The text form trimmed; none when absent or blank.
std::optional<QString> trimmedAt(const Json& object, std::string_view key);
// Only a real string, trimmed; none when blank.
std::optional<QString> trimmedStringAt(const Json& object, std::string_view key);
// readableText / readableTitle of the text form, trimmed, blank -> none.
std::optional<QString> readableAt(const Json& object, std::string_view key);
std::optional<QString> readableTitleAt(const Json& object, std::string_view key);
inline std::optional<QString> orNone(QString text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}
// An ISO-8601 string member; anything else reads as none.
std::optional<QDateTime> timeAt(const Json& object, std::string_view key);
// True when every character is a-z, 0-9 or "_" and there is at least one.
bool isIconName(const QString& text);
// "/v1/pill-art/" followed by a name of [A-Za-z0-9._-] without "..": the trimmed url, else none.
std::optional<QString> pillArtUrl(const Json& value);

}  // namespace vemba::foryou_json
