#pragma once

// For the code that parses frames; everyone else reads events through EventData.

#include <simdjson.h>

#include <QByteArrayView>

#include "core/network/event_data.h"

namespace vemba {

struct EventData::Node {
  std::shared_ptr<const simdjson::dom::document> document;
  simdjson::dom::object object;
};

// One JSON text parsed into a document of its own (events outlive the parser's next frame).
// Throws FormatError when the text is not JSON, or is JSON but not an object.
EventData parseEventObject(QByteArrayView text);

}  // namespace vemba
