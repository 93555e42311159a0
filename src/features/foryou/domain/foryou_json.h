#pragma once

#include <QString>

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/text/readable_text.h"
#include "core/utils/json.h"
#include "core/utils/json_helpers.h"
#include "features/foryou/domain/foryou_node.h"

// Small readers shared by the For You records. None of them throws on any JSON shape.
namespace vemba::foryou_json {

// The member, or null (also for a non-object).
inline Node at(const Node& object, std::string_view key) { return object.at(key); }
// A string's text (no copy of its bytes is kept).
QString stringText(const Node& value);
// A value's text form: a string as it is, null as none, anything else as compact JSON ("3", "true").
std::optional<QString> textOf(const Node& value);
inline std::optional<QString> textAt(const Node& object, std::string_view key) { return textOf(at(object, key)); }
// The text form trimmed; none when absent or blank.
std::optional<QString> trimmedAt(const Node& object, std::string_view key);
// Only a real string, trimmed; none when blank.
std::optional<QString> trimmedStringAt(const Node& object, std::string_view key);
// readableText / readableTitle of the text form, trimmed, blank -> none.
std::optional<QString> readableAt(const Node& object, std::string_view key);
std::optional<QString> readableTitleAt(const Node& object, std::string_view key);
inline std::optional<QString> orNone(QString text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}
// readInt and readBool (core/utils/json_helpers.h) of a member.
int intAt(const Node& object, std::string_view key, int fallback = 0);
bool boolAt(const Node& object, std::string_view key, bool fallback = false);
// An ISO-8601 string member; anything else reads as none.
std::optional<QDateTime> timeAt(const Node& object, std::string_view key);
// Room for the records of a list about to be read: a hint, capped, so that a long list of junk reserves
// little.
template <class List>
void reserveFor(List& list, const Node::Items& items, qsizetype cap = 64) {
  list.reserve(std::min(items.size(), cap));
}
// True when every character is a-z, 0-9 or "_" and there is at least one.
bool isIconName(const QString& text);
// "/v1/pill-art/" followed by a name of [A-Za-z0-9._-] without "..": the trimmed url, else none.
std::optional<QString> pillArtUrl(const Node& value);

}  // namespace vemba::foryou_json
