#pragma once

// For the code that parses frames; everyone else reads events through EventData.

#include <simdjson.h>

#include <QByteArrayView>

#include <QString>

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/network/event_data.h"

namespace vemba {

struct EventData::Node {
  // Keeps the parsed document alive.
  std::shared_ptr<const void> owner;
  simdjson::dom::object object;
  // Long string members already turned into text where the frame was parsed (off the window's thread).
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
// The same for a frame given up by its owner, by a parser of its own (for a thread that keeps no parser),
// read in place; the string members of `member` of `textFrom` bytes or more are turned into text at once.
ParsedEvent parseOwnedEventObject(QByteArray text, std::string_view member, qsizetype textFrom);

// simdjson's document turned into the value Json::parse gives for the same text: numbers keep
// nlohmann's kinds (a non-negative integer is unsigned), a repeated key keeps its last value.
// One difference is left: "-0" reads as unsigned 0 where nlohmann keeps a signed 0 (equal values).
Json jsonFromDom(const simdjson::dom::element& value);
Json jsonFromDom(const simdjson::dom::object& value);

// UTF-8 JSON text parsed by this thread's parser, its root handed to `read` while the document lives.
// False, without calling `read`, where simdjson refuses the text (as parseJsonFast, json_dom.h).
bool readDom(std::string_view text, const std::function<void(const simdjson::dom::element&)>& read);

}  // namespace vemba
