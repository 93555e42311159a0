#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

#include "core/network/event_data.h"
#include "core/utils/json_fwd.h"

namespace vemba {

// One live event of the back-end's stream: the envelope the router reads, and the data its owning
// feature reads.
struct AppEvent {
  qint64 seq = 0;
  QString type;
  std::optional<QString> conversationId;
  EventData data;
  std::optional<QString> at;

  // One frame's JSON, parsed once. Lenient: missing or mistyped members read as their defaults.
  // Throws FormatError for malformed JSON or a non-object.
  static AppEvent decode(QByteArrayView frame);
  // The same, read in place when the frame's buffer has room past its end for the parser to look into.
  static AppEvent decode(const QByteArray& frame);
  // The same for a frame its caller gives up, read in place by a parser of its own (for any thread); the
  // data's string members of `textFrom` bytes or more are turned into text at once.
  static AppEvent decodeOwned(QByteArray frame, qsizetype textFrom);
  // The same from a record. Throws FormatError for a non-object.
  static AppEvent fromJson(const Json& json);
  Json toJson() const;
  // "AppEvent(43 message.delta c1)".
  QString toString() const;

  bool operator==(const AppEvent&) const = default;
};

}  // namespace vemba
