#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/network/event_data.h"
#include "core/utils/json_fwd.h"

namespace vemba {

// An event's time as its frame gives it. Each event has its own and few are read, so the frame's bytes of
// the usual ones are kept as they are and made text only when asked for; what reads the same text is equal.
class EventTime {
public:
  EventTime() = default;
  EventTime(std::optional<QString> text) : text_(std::move(text)) {}  // NOLINT(google-explicit-constructor)
  // UTF-8 the parser has checked.
  static EventTime ofUtf8(std::string_view bytes);

  bool has_value() const { return kept_ > 0 || text_.has_value(); }
  std::optional<QString> text() const;

  bool operator==(const EventTime& other) const { return text() == other.text(); }

private:
  static constexpr size_t kKept = 39;
  // The bytes and their count plus one (0 for none kept); else the text, or none.
  std::array<char, kKept> bytes_{};
  uint8_t kept_ = 0;
  std::optional<QString> text_;
};

// One live event of the back-end's stream: the envelope the router reads, and the data its owning
// feature reads.
struct AppEvent {
  qint64 seq = 0;
  QString type;
  std::optional<QString> conversationId;
  EventData data;
  EventTime at;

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
