#pragma once

// For the code that parses frames; everyone else reads events through EventData.

#include <simdjson.h>

#include <QByteArrayView>

#include "core/network/event_data.h"

namespace vemba {

struct EventData::Node {
  // Keeps the parsed document alive.
  std::shared_ptr<const void> owner;
  simdjson::dom::object object;
};

// One JSON text parsed into a document of its own (events outlive the parser's next frame): the
// object at the top, and the object under `member` (empty when absent or not an object) sharing
// its document. Throws FormatError when the text is not JSON, or is JSON but not an object.
struct ParsedEvent {
  EventData top;
  EventData member;
};
ParsedEvent parseEventObject(QByteArrayView text, std::string_view member = {});

}  // namespace vemba
