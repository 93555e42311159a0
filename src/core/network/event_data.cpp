#include "core/network/event_data.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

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

}  // namespace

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
