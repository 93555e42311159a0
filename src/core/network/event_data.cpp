#include "core/network/event_data.h"

#include <algorithm>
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

// The rare shapes go through the record readers, so both read a value alike.
Json asRecord(const element& value) { return jsonFromDom(value); }

// The first member named key, as at_key finds it.
std::optional<element> memberOf(const EventData::Node* node, std::string_view key) {
  if (!node) return std::nullopt;
  return membersOf<1>(node->object, {key})[0];
}

#if defined(__SSE2__)
// Sixteen ASCII bytes widened to UTF-16 at a time.
bool widenAscii16(const unsigned char* from, char16_t* to) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  if (_mm_movemask_epi8(bytes) != 0) return false;
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(bytes, zero));
  return true;
}
#endif

}  // namespace

// Qt's decoder checks every character again and falls back to its slow path after each non-ASCII one; the
// text here is known to be well formed, so it is only widened. What simdjson lets through that is not
// strictly UTF-8 (an encoded lone surrogate from a "\ud800" escape) goes to Qt's decoder, which
// replaces it.
QString textOf(std::string_view utf8) {
  const auto* from = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = from + utf8.size();
  QString out(qsizetype(utf8.size()), Qt::Uninitialized);
  auto* to = reinterpret_cast<char16_t*>(out.data());
  auto* const begin = to;
  while (from < end) {
#if defined(__SSE2__)
    if (end - from >= 16 && widenAscii16(from, to)) {
      from += 16;
      to += 16;
      continue;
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
  out.truncate(to - begin);
  return out;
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
constexpr size_t kKeptCapacity = size_t(64) << 10;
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
  parsed->top = {};
  parsed->member = {};
  pool.free.emplace_back(parsed);
}

std::shared_ptr<Parsed> freshParsed() {
  if (!poolGone && !pool.free.empty()) {
    Parsed* parsed = pool.free.back().release();
    pool.free.pop_back();
    return std::shared_ptr<Parsed>(parsed, recycle);
  }
  auto parsed = std::shared_ptr<Parsed>(new Parsed, recycle);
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
  ParsedEvent out{EventData(std::shared_ptr<const EventData::Node>(parsed, &parsed->top)), EventData()};
  std::optional<element> value;
  if (envelope) {
    const auto all = membersOf<5>(parsed->top.object, {(*envelope)[0], (*envelope)[1], (*envelope)[2], (*envelope)[3],
                                                       member});
    std::copy_n(all.begin(), 4, found->begin());
    value = all[4];
  } else if (!member.empty()) {
    value = memberOf(&parsed->top, member);
  }
  if (!value || value->get_object().get(parsed->member.object) != simdjson::SUCCESS) return out;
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

ParsedEvent parseCopy(QByteArrayView text, std::string_view member, const Envelope* envelope, EnvelopeFound* found) {
  // The parser reads a little past the end of its input: a padded copy, reused.
  thread_local simdjson::dom::parser parser;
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
                             EnvelopeFound& found) {
  return parseCopy(text, member, &envelope, &found);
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

std::optional<QStringList> EventData::strings(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  if (!value || !value->is_array()) return std::nullopt;
  return readStringListOrNull(Json{{"v", asRecord(*value)}}, "v");
}

QList<EventData> EventData::objects(std::string_view key) const {
  QList<EventData> out;
  const auto value = memberOf(node_.get(), key);
  simdjson::dom::array array;
  if (!value || value->get_array().get(array) != simdjson::SUCCESS) return out;
  for (const element item : array) {
    simdjson::dom::object object;
    if (item.get_object().get(object) == simdjson::SUCCESS)
      out.append(EventData(std::make_shared<const Node>(Node{node_, object, {}})));
  }
  return out;
}

EventData EventData::object(std::string_view key) const {
  const auto value = memberOf(node_.get(), key);
  simdjson::dom::object object;
  if (!value || value->get_object().get(object) != simdjson::SUCCESS) return {};
  return EventData(std::make_shared<const Node>(Node{node_, object, {}}));
}

Json EventData::json() const {
  if (!node_) return Json::object();
  return jsonFromDom(node_->object);
}

bool operator==(const EventData& a, const EventData& b) { return a.json() == b.json(); }

bool operator==(const EventData& a, const Json& b) { return a.json() == b; }

}  // namespace vemba
