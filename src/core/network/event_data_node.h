#pragma once

// For the code that parses frames; everyone else reads events through EventData.

#include <simdjson.h>

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/network/event_data.h"

namespace vemba {

// Keys are short: compared here, eight bytes at a time (the last eight overlapping the ones before), rather
// than by a call to the library's memcmp or byte by byte.
inline bool sameKey(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  if (n >= 8) {
    uint64_t p, q;
    for (size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&p, x + i, 8);
      std::memcpy(&q, y + i, 8);
      if (p != q) return false;
    }
    std::memcpy(&p, x + n - 8, 8);
    std::memcpy(&q, y + n - 8, 8);
    return p == q;
  }
  if (n >= 4) {
    uint32_t p, q, r, t;
    std::memcpy(&p, x, 4);
    std::memcpy(&q, y, 4);
    std::memcpy(&r, x + n - 4, 4);
    std::memcpy(&t, y + n - 4, 4);
    return p == q && r == t;
  }
  return n == 0 || (x[0] == y[0] && x[n / 2] == y[n / 2] && x[n - 1] == y[n - 1]);
}

// One value of a frame as its single read left it: scalars typed, a string as its bytes (in the frame
// itself, or unescaped beside it), an object or a list as its read members or items. Everything it points
// to belongs to the frame's event, which keeps it while any of its EventData lives.
struct EventValue {
  // A number's kind as simdjson's document gives it: an integer that fits 64 signed bits is signed.
  enum class Kind : uint8_t { Null, False, True, Signed, Unsigned, Double, String, Object, Array };
  Kind kind = Kind::Null;
  // A string's bytes or a list's items.
  uint32_t size = 0;
  union {
    int64_t i;
    uint64_t u;
    double d;
    const char* text;
    const EventData::Node* object;
    const EventValue* items;
  };
  EventValue() : u(0) {}

  bool is_null() const { return kind == Kind::Null; }
  bool isString() const { return kind == Kind::String; }
  bool isNumber() const { return kind == Kind::Signed || kind == Kind::Unsigned || kind == Kind::Double; }
  std::string_view string() const { return {text, size}; }
  // As simdjson's values answer it, for readers written against them.
  simdjson::simdjson_result<std::string_view> get_string() const {
    if (kind != Kind::String) return simdjson::INCORRECT_TYPE;
    return std::string_view(text, size);
  }
};

struct EventMember {
  std::string_view key;
  EventValue value;
};

struct EventData::Node {
  // The object's members in order, a repeated key each time.
  const EventMember* members = nullptr;
  uint32_t size = 0;
  // A small filter of the keys present: most looks for a key the object lacks end at once.
  uint64_t keys = 0;
  // Long string members already turned into text where the frame was read (off the window's thread),
  // each with its bytes in the frame.
  const std::vector<std::pair<std::string_view, QString>>* texts = nullptr;

  const EventMember* begin() const { return members; }
  const EventMember* end() const { return members + size; }
  // The first member with the key, or none.
  const EventMember* find(std::string_view key) const {
    if ((keys & bit(key)) == 0) return nullptr;
    for (const EventMember& member : *this)
      if (sameKey(member.key, key)) return &member;
    return nullptr;
  }
  static uint64_t bit(std::string_view key) {
    if (key.empty()) return 1;
    return uint64_t(1) << ((key.size() * 7 + uint8_t(key.front()) * 3 + uint8_t(key.back())) & 63);
  }
};

// One JSON text read into an event of its own (events outlive the parser's next frame): the object at
// the top, and the object under `member` (empty when absent or not an object) sharing its frame. Throws
// FormatError when the text is not JSON, or is JSON but not an object.
struct ParsedEvent {
  EventData top;
  EventData member;
  // Keeps what the envelope's values point into while this lives.
  std::shared_ptr<const void> frame;
};
ParsedEvent parseEventObject(QByteArrayView text, std::string_view member = {});
// The same, with the top's members of `envelope` (the first of a repeated key) found as well; the top
// itself is then not kept (an empty `top`). `room` is how many bytes past the text its buffer holds.
ParsedEvent parseEventObject(QByteArrayView text, std::string_view member,
                             const std::array<std::string_view, 4>& envelope,
                             std::array<std::optional<EventValue>, 4>& found, qsizetype room = 0);
// The same for a frame given up by its owner, by a parser of its own (for a thread that keeps no parser),
// read in place; the string members of `member` of `textFrom` bytes or more are turned into text at once.
ParsedEvent parseOwnedEventObject(QByteArray text, std::string_view member, qsizetype textFrom);
ParsedEvent parseOwnedEventObject(QByteArray text, std::string_view member, qsizetype textFrom,
                                  const std::array<std::string_view, 4>& envelope,
                                  std::array<std::optional<EventValue>, 4>& found);

// A value as Json::parse gives it for the same text (a repeated key keeps its last value).
Json jsonOf(const EventValue& value);

// A member's value (none when absent) read as EventData reads it: string, stringOrNull, integer.
QString stringOf(const std::optional<EventValue>& value, const QString& fallback = {});
std::optional<QString> stringOrNullOf(const std::optional<EventValue>& value);
int integerOf(const std::optional<EventValue>& value, int fallback = 0);
// UTF-8 that simdjson has checked, as QString::fromUtf8 turns it into text. Short texts seen lately on
// this thread are shared rather than made again.
QString textOf(std::string_view utf8);
// The same, always made afresh: for texts that seldom repeat (an event's time).
QString freshTextOf(std::string_view utf8);

// simdjson's document turned into the value Json::parse gives for the same text: numbers keep
// nlohmann's kinds (a non-negative integer is unsigned), a repeated key keeps its last value.
// One difference is left: "-0" reads as unsigned 0 where nlohmann keeps a signed 0 (equal values).
Json jsonFromDom(const simdjson::dom::element& value);
Json jsonFromDom(const simdjson::dom::object& value);

// UTF-8 JSON text parsed by this thread's parser, its root handed to `read` while the document lives.
// False, without calling `read`, where simdjson refuses the text (as parseJsonFast, json_dom.h).
bool readDom(std::string_view text, const std::function<void(const simdjson::dom::element&)>& read);

}  // namespace vemba
