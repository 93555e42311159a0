#include "core/network/event_data.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/network/event_data_node.h"
#include "core/utils/format_error.h"
#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

const char* typeName(element_type type) {
  switch (type) {
    case element_type::OBJECT: return "object";
    case element_type::ARRAY: return "array";
    case element_type::STRING: return "string";
    case element_type::BOOL: return "boolean";
    case element_type::NULL_VALUE: return "null";
    default: return "number";
  }
}

// Blocks of one size kept per thread for the shared pointers of events: each frame's document and each
// object read inside it would otherwise cost an allocation and a free. A block freed on another thread
// joins that thread's blocks; a few are kept, the rest go back to the heap.
template <size_t Size>
struct Blocks {
  static constexpr size_t kKept = 32;
  std::vector<void*> free;
  Blocks() { free.reserve(kKept); }
  ~Blocks() {
    gone() = true;
    for (void* block : free) ::operator delete(block);
  }
  static bool& gone() {
    thread_local bool value = false;
    return value;
  }
  static Blocks& here() {
    thread_local Blocks blocks;
    return blocks;
  }
};

template <class T>
struct PooledAllocator {
  using value_type = T;
  PooledAllocator() = default;
  template <class U>
  PooledAllocator(const PooledAllocator<U>&) {}  // NOLINT(google-explicit-constructor): rebinding
  T* allocate(size_t n) {
    if (n == 1 && !Blocks<sizeof(T)>::gone()) {
      auto& blocks = Blocks<sizeof(T)>::here();
      if (!blocks.free.empty()) {
        void* block = blocks.free.back();
        blocks.free.pop_back();
        return static_cast<T*>(block);
      }
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* block, size_t n) {
    if (n == 1 && !Blocks<sizeof(T)>::gone()) {
      auto& blocks = Blocks<sizeof(T)>::here();
      if (blocks.free.size() < Blocks<sizeof(T)>::kKept) {
        blocks.free.push_back(block);
        return;
      }
    }
    ::operator delete(block);
  }
  template <class U>
  bool operator==(const PooledAllocator<U>&) const { return true; }
};

// The rare shapes go through the record readers, so both read a value alike.
Json asRecord(const element& value) { return jsonFromDom(value); }

// The first member named key, as at_key finds it.
std::optional<element> memberOf(const EventData::Node* node, std::string_view key) {
  if (!node) return std::nullopt;
  if (const EventData::Node::Member* member = node->members.find(key)) return member->value;
  return std::nullopt;
}

// A node for an object inside another's document, its members listed.
std::shared_ptr<const EventData::Node> nodeOf(const std::shared_ptr<const EventData::Node>& owner,
                                              simdjson::dom::object object) {
  auto node = std::allocate_shared<EventData::Node>(PooledAllocator<EventData::Node>());
  node->owner = owner;
  node->object = object;
  node->listMembers();
  return node;
}

#if defined(__SSE2__)
// Sixteen bytes widened to UTF-16 at once; how many of them lead as ASCII (16 when all are).
int widenAscii16(const unsigned char* from, char16_t* to) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(bytes, zero));
  const int high = _mm_movemask_epi8(bytes);
  return high == 0 ? 16 : __builtin_ctz(unsigned(high));
}
#endif

}  // namespace

namespace {

// Qt's decoder checks every character again and falls back to its slow path after each non-ASCII one; the
// text here is known to be well formed, so it is only widened. What simdjson lets through that is not
// strictly UTF-8 (an encoded lone surrogate from a "\ud800" escape) goes to Qt's decoder, which
// replaces it, as does text that starts with a byte order mark, which Qt's decoder drops.
QString widened(std::string_view utf8) {
  const auto* from = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = from + utf8.size();
  if (utf8.size() >= 3 && from[0] == 0xEF && from[1] == 0xBB && from[2] == 0xBF)
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
  QString out(qsizetype(utf8.size()), Qt::Uninitialized);
  auto* to = reinterpret_cast<char16_t*>(out.data());
  auto* const begin = to;
  while (from < end) {
#if defined(__SSE2__)
    // The units written past the ASCII run are written again below; the text never has fewer bytes
    // than units, so they stay within it.
    if (end - from >= 16) {
      const int ascii = widenAscii16(from, to);
      from += ascii;
      to += ascii;
      if (ascii == 16) continue;
    }
#endif
    const unsigned c = *from;
    if (c < 0x80) {
      *to++ = char16_t(c);
      from += 1;
    } else if (c < 0xE0) {
      if (end - from < 2) return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
      *to++ = char16_t(((c & 0x1F) << 6) | (from[1] & 0x3F));
      from += 2;
    } else if (c < 0xF0) {
      if (end - from < 3) return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
      const unsigned unit = ((c & 0x0F) << 12) | ((from[1] & 0x3Fu) << 6) | (from[2] & 0x3Fu);
      if (unit >= 0xD800 && unit <= 0xDFFF) return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
      *to++ = char16_t(unit);
      from += 3;
    } else {
      if (end - from < 4) return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
      const unsigned point = (((c & 0x07) << 18) | ((from[1] & 0x3Fu) << 12) | ((from[2] & 0x3Fu) << 6) |
                              (from[3] & 0x3Fu)) -
                             0x10000;
      *to++ = char16_t(0xD800 + (point >> 10));
      *to++ = char16_t(0xDC00 + (point & 0x3FF));
      from += 4;
    }
  }
  // ASCII text needs no shortening (and no call).
  if (to - begin != out.size()) out.truncate(to - begin);
  return out;
}

}  // namespace

namespace {

// Short texts repeat from one event to the next (ids, kinds, states, names): the ones seen last are kept,
// per thread, and shared, so a repeat costs no allocation. Each text has one place, found from its bytes.
class ShortTexts {
public:
  static constexpr size_t kLongest = 32;

  QString text(std::string_view utf8) {
    const size_t n = utf8.size();
    Kept& kept = kept_[place(utf8)];
    if (kept.size == n && std::memcmp(kept.bytes.data(), utf8.data(), n) == 0)
      return kept.text;
    kept.text = widened(utf8);
    std::memcpy(kept.bytes.data(), utf8.data(), n);
    kept.size = uint8_t(n);
    return kept.text;
  }

private:
  static constexpr size_t kPlaces = 256;
  // From the length and the first and last eight bytes (four for shorter texts, all of the shortest).
  static size_t place(std::string_view utf8) {
    const size_t n = utf8.size();
    uint64_t head = 0, tail = 0;
    if (n >= 8) {
      std::memcpy(&head, utf8.data(), 8);
      std::memcpy(&tail, utf8.data() + n - 8, 8);
    } else if (n >= 4) {
      uint32_t first, last;
      std::memcpy(&first, utf8.data(), 4);
      std::memcpy(&last, utf8.data() + n - 4, 4);
      head = uint64_t(first) << 32 | last;
    } else {
      for (size_t i = 0; i < n; ++i) head = head << 8 | uint8_t(utf8[i]);
    }
    const uint64_t hash = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ n;
    return size_t(hash >> 56) & (kPlaces - 1);
  }
  struct Kept {
    std::array<char, kLongest> bytes{};
    uint8_t size = 0;
    QString text;
  };
  std::array<Kept, kPlaces> kept_{};
};

}  // namespace

QString freshTextOf(std::string_view utf8) { return widened(utf8); }

QString textOf(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > ShortTexts::kLongest) return widened(utf8);
  thread_local ShortTexts texts;
  return texts.text(utf8);
}

QString stringOf(const std::optional<element>& value, const QString& fallback) {
  if (!value || value->is_null()) return fallback;
  std::string_view text;
  if (value->get_string().get(text) == simdjson::SUCCESS) return textOf(text);
  return readString(Json{{"v", asRecord(*value)}}, "v", fallback);
}

std::optional<QString> stringOrNullOf(const std::optional<element>& value) {
  if (!value || value->is_null()) return std::nullopt;
  std::string_view text;
  if (value->get_string().get(text) == simdjson::SUCCESS) return textOf(text);
  return readString(Json{{"v", asRecord(*value)}}, "v");
}

int integerOf(const std::optional<element>& value, int fallback) {
  if (!value) return fallback;
  int64_t n = 0;
  if (value->get_int64().get(n) == simdjson::SUCCESS) {
    if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(n);
  }
  return readInt(Json{{"v", asRecord(*value)}}, "v", fallback);
}

namespace {

// One allocation holds the document and both views of it.
struct Parsed {
  simdjson::dom::document document;
  EventData::Node top;
  EventData::Node member;
};

// The documents of events that are gone, kept for the next frames of this thread: the events of a stream
// come and go one after another, and a fresh document costs two allocations about its frame's size.
// Large ones are not kept, nor more than a few.
constexpr size_t kKeptDocuments = 16;
constexpr size_t kKeptCapacity = size_t(16) << 10;
constexpr size_t kFirstCapacity = size_t(4) << 10;

struct DocumentPool {
  std::vector<std::unique_ptr<Parsed>> free;
  ~DocumentPool();
};
thread_local DocumentPool pool;
// Set once the pool is destroyed with its thread; an event freed after that frees its document.
thread_local bool poolGone = false;
DocumentPool::~DocumentPool() { poolGone = true; }

void recycle(Parsed* parsed) {
  if (poolGone || pool.free.size() >= kKeptDocuments || parsed->document.capacity() > kKeptCapacity) {
    delete parsed;
    return;
  }
  parsed->top.reset();
  parsed->member.reset();
  pool.free.emplace_back(parsed);
}

std::shared_ptr<Parsed> freshParsed() {
  if (!poolGone && !pool.free.empty()) {
    Parsed* parsed = pool.free.back().release();
    pool.free.pop_back();
    return std::shared_ptr<Parsed>(parsed, recycle, PooledAllocator<Parsed>());
  }
  auto parsed = std::shared_ptr<Parsed>(new Parsed, recycle, PooledAllocator<Parsed>());
  // Room for most frames at once, so a kept document seldom grows.
  // Should it fail, the parse below allocates what the frame needs (or reports that it cannot).
  if (parsed->document.allocate(kFirstCapacity) != simdjson::SUCCESS) return parsed;
  return parsed;
}

using Envelope = std::array<std::string_view, 4>;
using EnvelopeFound = std::array<std::optional<element>, 4>;

ParsedEvent parseInto(simdjson::dom::parser& parser, const char* data, size_t size, std::string_view member,
                      qsizetype textFrom, const Envelope* envelope, EnvelopeFound* found) {
  std::shared_ptr<Parsed> parsed = freshParsed();
  element root;
  if (const auto error =
          parser.parse_into_document(parsed->document, reinterpret_cast<const uint8_t*>(data), size, false).get(root))
    throw FormatError(QStringLiteral("Unreadable JSON: ") + QString::fromUtf8(simdjson::error_message(error)));
  if (root.get_object().get(parsed->top.object) != simdjson::SUCCESS)
    throw FormatError(QStringLiteral("Expected a JSON object, got ") + QString::fromLatin1(typeName(root.type())));
  ParsedEvent out;
  std::optional<element> value;
  if (envelope) {
    // The top is read here, once, and not kept.
    const std::array<std::string_view, 5> keys{(*envelope)[0], (*envelope)[1], (*envelope)[2], (*envelope)[3], member};
    std::array<std::optional<element>, 5> all;
    size_t left = keys.size();
    for (const auto field : parsed->top.object) {
      for (size_t i = 0; i < keys.size(); ++i) {
        if (!all[i] && sameKey(field.key, keys[i])) {
          all[i] = field.value;
          --left;
          break;
        }
      }
      if (left == 0) break;
    }
    std::copy_n(all.begin(), 4, found->begin());
    value = all[4];
  } else {
    parsed->top.listMembers();
    out.top = EventData(std::shared_ptr<const EventData::Node>(parsed, &parsed->top));
    if (!member.empty()) value = memberOf(&parsed->top, member);
  }
  if (!value || value->get_object().get(parsed->member.object) != simdjson::SUCCESS) return out;
  parsed->member.listMembers();
  if (textFrom > 0) {
    for (const auto field : parsed->member.object) {
      std::string_view text;
      if (field.value.get_string().get(text) == simdjson::SUCCESS && qsizetype(text.size()) >= textFrom)
        parsed->member.texts.emplace_back(text, textOf(text));
    }
  }
  const EventData::Node* node = &parsed->member;
  out.member = EventData(std::shared_ptr<const EventData::Node>(std::move(parsed), node));
  return out;
}

// The member's text when it was made ahead (known by where its bytes lie in the document), else made now.
QString textOfMember(const EventData::Node* node, std::string_view text) {
  for (const auto& [bytes, made] : node->texts)
    if (bytes.data() == text.data()) return made;
  return textOf(text);
}

}  // namespace

namespace {

ParsedEvent parseCopy(QByteArrayView text, std::string_view member, const Envelope* envelope, EnvelopeFound* found,
                      qsizetype room = 0) {
  thread_local simdjson::dom::parser parser;
  // The parser reads a little past the end of its input (what it reads there does not count): in place
  // when the text's buffer goes on that far, else from a padded copy, reused.
  if (room >= qsizetype(simdjson::SIMDJSON_PADDING))
    return parseInto(parser, text.data(), size_t(text.size()), member, 0, envelope, found);
  thread_local std::string padded;
  padded.reserve(size_t(text.size()) + simdjson::SIMDJSON_PADDING);
  padded.assign(text.data(), size_t(text.size()));
  return parseInto(parser, padded.data(), padded.size(), member, 0, envelope, found);
}

ParsedEvent parseOwned(QByteArray text, std::string_view member, qsizetype textFrom, const Envelope* envelope,
                       EnvelopeFound* found) {
  // The room the parser reads past the end, made in the frame itself: no copy of it.
  const qsizetype size = text.size();
  text.reserve(size + qsizetype(simdjson::SIMDJSON_PADDING));
  simdjson::dom::parser parser;
  return parseInto(parser, text.constData(), size_t(size), member, textFrom, envelope, found);
}

}  // namespace

ParsedEvent parseEventObject(QByteArrayView text, std::string_view member) {
  return parseCopy(text, member, nullptr, nullptr);
}

ParsedEvent parseEventObject(QByteArrayView text, std::string_view member, const Envelope& envelope,
                             EnvelopeFound& found, qsizetype room) {
  return parseCopy(text, member, &envelope, &found, room);
}

ParsedEvent parseOwnedEventObject(QByteArray text, std::string_view member, qsizetype textFrom) {
  return parseOwned(std::move(text), member, textFrom, nullptr, nullptr);
}

ParsedEvent parseOwnedEventObject(QByteArray text, std::string_view member, qsizetype textFrom,
                                  const Envelope& envelope, EnvelopeFound& found) {
  return parseOwned(std::move(text), member, textFrom, &envelope, &found);
}

EventData::EventData() = default;

EventData::EventData(const Json& record) {
  if (!record.is_object() || record.empty()) return;
  const std::string text = record.dump(-1, ' ', false, Json::error_handler_t::replace);
  *this = parseEventObject(QByteArrayView(text.data(), qsizetype(text.size()))).top;
}

bool EventData::empty() const { return !node_ || node_->object.size() == 0; }

QString EventData::string(std::string_view key, const QString& fallback) const {
  const auto value = memberOf(node_.get(), key);
  std::string_view text;
  if (value && value->get_string().get(text) == simdjson::SUCCESS) return textOfMember(node_.get(), text);
  return stringOf(value, fallback);
}

std::optional<QString> EventData::stringOrNull(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  std::string_view text;
  if (value && value->get_string().get(text) == simdjson::SUCCESS) return textOfMember(node_.get(), text);
  return stringOrNullOf(value);
}

int EventData::integer(std::string_view key, int fallback) const { return integerOf(memberOf(node_.get(), key), fallback); }

bool EventData::boolean(std::string_view key, bool fallback) const {
  const auto value = memberOf(node_.get(), key);
  bool b = false;
  return value && value->get_bool().get(b) == simdjson::SUCCESS ? b : fallback;
}

bool EventData::isObject(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  return value && value->is_object();
}

bool EventData::isString(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  return value && value->is_string();
}

bool EventData::isNumber(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  return value && value->is_number();
}

bool EventData::isArray(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  return value && value->is_array();
}

bool EventData::has(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  return value && !value->is_null();
}

std::optional<double> EventData::number(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  double d = 0;
  if (!value || !value->is_number() || value->get_double().get(d) != simdjson::SUCCESS) return std::nullopt;
  return d;
}

std::optional<QDateTime> EventData::dateOrNull(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  std::string_view text;
  if (!value || value->get_string().get(text) != simdjson::SUCCESS) return std::nullopt;
  return parseIsoDateTimeUtf8(text);
}

std::optional<QStringList> EventData::strings(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  simdjson::dom::array array;
  if (!value || value->get_array().get(array) != simdjson::SUCCESS) return std::nullopt;
  QStringList out;
  out.reserve(qsizetype(array.size()));
  for (const element item : array) {
    std::string_view text;
    if (item.get_string().get(text) == simdjson::SUCCESS)
      out.append(textOf(text));
    else
      out.append(readStringListOrNull(Json{{"v", Json::array({asRecord(item)})}}, "v")->constFirst());
  }
  return out;
}

QList<EventData> EventData::objects(std::string_view key) const {
  QList<EventData> out;
  const auto value = memberOf(node_.get(), key);
  simdjson::dom::array array;
  if (!value || value->get_array().get(array) != simdjson::SUCCESS) return out;
  for (const element item : array) {
    simdjson::dom::object object;
    if (item.get_object().get(object) == simdjson::SUCCESS)
      out.append(EventData(nodeOf(node_, object)));
  }
  return out;
}

EventData EventData::object(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  simdjson::dom::object object;
  if (!value || value->get_object().get(object) != simdjson::SUCCESS) return {};
  return EventData(nodeOf(node_, object));
}

Json EventData::json() const {
  if (!node_) return Json::object();
  return jsonFromDom(node_->object);
}

bool operator==(const EventData& a, const EventData& b) { return a.json() == b.json(); }

bool operator==(const EventData& a, const Json& b) { return a.json() == b; }

}  // namespace vemba
