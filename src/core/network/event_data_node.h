#pragma once

// For the code that parses frames; everyone else reads events through EventData.

#include <simdjson.h>

#include <QByteArrayView>

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/network/event_data.h"

namespace vemba {

struct EventData::Node {
  // Keeps the parsed document alive.
  std::shared_ptr<const void> owner;
  simdjson::dom::object object;
  // Long string members already turned into text where the frame was parsed (off the window's thread),
  // each with its bytes in the document.
  std::vector<std::pair<std::string_view, QString>> texts;
};

// One JSON text parsed into a document of its own (events outlive the parser's next frame): the
// object at the top, and the object under `member` (empty when absent or not an object) sharing
// its document. Throws FormatError when the text is not JSON, or is JSON but not an object.
struct ParsedEvent {
  EventData top;
  EventData member;
};
ParsedEvent parseEventObject(QByteArrayView text, std::string_view member = {});
// The same, with the top's members of `envelope` (the first of a repeated key) found in the pass that finds
// `member`, which must not be one of them.
ParsedEvent parseEventObject(QByteArrayView text, std::string_view member,
                             const std::array<std::string_view, 4>& envelope,
                             std::array<std::optional<simdjson::dom::element>, 4>& found);
// The same for a frame given up by its owner, by a parser of its own (for a thread that keeps no parser),
// read in place; the string members of `member` of `textFrom` bytes or more are turned into text at once.
ParsedEvent parseOwnedEventObject(QByteArray text, std::string_view member, qsizetype textFrom);
ParsedEvent parseOwnedEventObject(QByteArray text, std::string_view member, qsizetype textFrom,
                                  const std::array<std::string_view, 4>& envelope,
                                  std::array<std::optional<simdjson::dom::element>, 4>& found);

// The first member of each of `keys` (a repeated key reads as its first, as at_key finds it), found in one
// pass over the object.
template <size_t N>
std::array<std::optional<simdjson::dom::element>, N> membersOf(const simdjson::dom::object& object,
                                                              const std::array<std::string_view, N>& keys) {
  std::array<std::optional<simdjson::dom::element>, N> found;
  size_t left = N;
  for (const auto field : object) {
    const std::string_view key = field.key;
    for (size_t i = 0; i < N; ++i) {
      // Most keys differ in length or first letter: no call to compare them.
      if (!found[i] && key.size() == keys[i].size() && (key.empty() || key[0] == keys[i][0]) && key == keys[i]) {
        found[i] = field.value;
        if (--left == 0) return found;
        break;
      }
    }
  }
  return found;
}

// A member's value read as EventData reads it (string, stringOrNull, integer), for a value found by membersOf.
QString stringOf(const std::optional<simdjson::dom::element>& value, const QString& fallback = {});
std::optional<QString> stringOrNullOf(const std::optional<simdjson::dom::element>& value);
int integerOf(const std::optional<simdjson::dom::element>& value, int fallback = 0);
// UTF-8 that simdjson has checked, as QString::fromUtf8 turns it into text.
QString textOf(std::string_view utf8);

// simdjson's document turned into the value Json::parse gives for the same text: numbers keep
// nlohmann's kinds (a non-negative integer is unsigned), a repeated key keeps its last value.
// One difference is left: "-0" reads as unsigned 0 where nlohmann keeps a signed 0 (equal values).
Json jsonFromDom(const simdjson::dom::element& value);
Json jsonFromDom(const simdjson::dom::object& value);

// UTF-8 JSON text parsed by this thread's parser, its root handed to `read` while the document lives.
// False, without calling `read`, where simdjson refuses the text (as parseJsonFast, json_dom.h).
bool readDom(std::string_view text, const std::function<void(const simdjson::dom::element&)>& read);

}  // namespace vemba
