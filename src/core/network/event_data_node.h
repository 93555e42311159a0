#pragma once

// For the code that parses frames; everyone else reads events through EventData.

#include <simdjson.h>

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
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

struct EventData::Node {
  // Keeps the parsed document alive.
  std::shared_ptr<const void> owner;
  simdjson::dom::object object;
  // Long string members already turned into text where the frame was parsed (off the window's thread),
  // each with its bytes in the document.
  std::vector<std::pair<std::string_view, QString>> texts;
  // The object's members in order, listed once: a record's reader asks for each of its members, most of
  // them absent, and walking the document for each costs several times a look along this list.
  struct Member {
    std::string_view key;
    simdjson::dom::element value;
  };
  // Room for the members of most objects inside the node; a larger object's list is allocated.
  class Members {
  public:
    const Member* begin() const { return spilled_.empty() ? kept_.data() : spilled_.data(); }
    const Member* end() const { return begin() + size_; }
    void clear() {
      size_ = 0;
      keys_ = 0;
      spilled_.clear();
    }
    void append(const Member& member) {
      keys_ |= bit(member.key);
      if (size_ < kept_.size()) {
        kept_[size_++] = member;
        return;
      }
      if (spilled_.empty()) spilled_.assign(kept_.begin(), kept_.end());
      spilled_.push_back(member);
      ++size_;
    }
    // The first member with the key, or none. A small filter of the keys present ends most looks for
    // a key the object lacks at once.
    const Member* find(std::string_view key) const {
      if ((keys_ & bit(key)) == 0) return nullptr;
      for (const Member& member : *this)
        if (sameKey(member.key, key)) return &member;
      return nullptr;
    }

  private:
    static uint64_t bit(std::string_view key) {
      if (key.empty()) return 1;
      return uint64_t(1) << ((key.size() * 7 + uint8_t(key.front()) * 3 + uint8_t(key.back())) & 63);
    }

    std::array<Member, 12> kept_{};
    uint64_t keys_ = 0;
    std::vector<Member> spilled_;
    uint32_t size_ = 0;
  };
  Members members;

  // Lists the object's members.
  void listMembers() {
    members.clear();
    for (const auto field : object) members.append(Member{field.key, field.value});
  }
  // Back to an empty node, keeping what it allocated.
  void reset() {
    owner.reset();
    object = {};
    texts.clear();
    members.clear();
  }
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
// `member`, which must not be one of them; the top itself is then not kept (an empty `top`). `room` is how
// many bytes past the text its buffer holds (read but not used).
ParsedEvent parseEventObject(QByteArrayView text, std::string_view member,
                             const std::array<std::string_view, 4>& envelope,
                             std::array<std::optional<simdjson::dom::element>, 4>& found, qsizetype room = 0);
// The same for a frame given up by its owner, by a parser of its own (for a thread that keeps no parser),
// read in place; the string members of `member` of `textFrom` bytes or more are turned into text at once.
ParsedEvent parseOwnedEventObject(QByteArray text, std::string_view member, qsizetype textFrom);
ParsedEvent parseOwnedEventObject(QByteArray text, std::string_view member, qsizetype textFrom,
                                  const std::array<std::string_view, 4>& envelope,
                                  std::array<std::optional<simdjson::dom::element>, 4>& found);


// A member's value (none when absent) read as EventData reads it: string, stringOrNull, integer.
QString stringOf(const std::optional<simdjson::dom::element>& value, const QString& fallback = {});
std::optional<QString> stringOrNullOf(const std::optional<simdjson::dom::element>& value);
int integerOf(const std::optional<simdjson::dom::element>& value, int fallback = 0);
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
