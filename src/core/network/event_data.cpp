#include "core/network/event_data.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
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

}  // namespace

namespace {

using ValueKind = EventValue::Kind;
namespace ondemand = simdjson::ondemand;
using simdjson::error_code;

Json jsonOfNode(const EventData::Node& node) {
  Json object = Json::object();
  auto& members = object.get_ref<Json::object_t&>();
  // Assigned, not emplaced: a repeated key keeps its last value, as Json::parse does.
  for (const EventMember& member : node) members[std::string(member.key)] = jsonOf(member.value);
  return object;
}

const EventValue* memberOf(const EventData::Node* node, std::string_view key) {
  if (!node) return nullptr;
  const EventMember* member = node->find(key);
  return member ? &member->value : nullptr;
}

// The rare shapes go through the record readers, so both read a value alike.
QString stringOfValue(const EventValue* value, const QString& fallback) {
  if (!value || value->is_null()) return fallback;
  if (value->isString()) return textOf(value->string());
  return readString(Json{{"v", jsonOf(*value)}}, "v", fallback);
}

std::optional<QString> stringOrNullOfValue(const EventValue* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (value->isString()) return textOf(value->string());
  return readString(Json{{"v", jsonOf(*value)}}, "v");
}

int integerOfValue(const EventValue* value, int fallback) {
  if (!value) return fallback;
  if (value->kind == ValueKind::Signed) {
    if (value->i > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value->i < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(value->i);
  }
  return readInt(Json{{"v", jsonOf(*value)}}, "v", fallback);
}

}  // namespace

Json jsonOf(const EventValue& value) {
  switch (value.kind) {
    case ValueKind::Null: return Json(nullptr);
    case ValueKind::False: return Json(false);
    case ValueKind::True: return Json(true);
    // nlohmann's kinds: a non-negative integer is unsigned.
    case ValueKind::Signed: return value.i >= 0 ? Json(uint64_t(value.i)) : Json(value.i);
    case ValueKind::Unsigned: return Json(value.u);
    case ValueKind::Double: return Json(value.d);
    case ValueKind::String: return Json(std::string(value.string()));
    case ValueKind::Object: return jsonOfNode(*value.object);
    case ValueKind::Array: {
      Json array = Json::array();
      auto& items = array.get_ref<Json::array_t&>();
      items.reserve(value.size);
      for (uint32_t k = 0; k < value.size; ++k) items.push_back(jsonOf(value.items[k]));
      return array;
    }
  }
  return Json();
}

QString stringOf(const std::optional<EventValue>& value, const QString& fallback) {
  return stringOfValue(value ? &*value : nullptr, fallback);
}

std::optional<QString> stringOrNullOf(const std::optional<EventValue>& value) {
  return stringOrNullOfValue(value ? &*value : nullptr);
}

int integerOf(const std::optional<EventValue>& value, int fallback) {
  return integerOfValue(value ? &*value : nullptr, fallback);
}

namespace {

// Room for what a frame's read makes (members, items, nodes), in a few blocks kept from frame to frame.
class FrameArena {
public:
  template <class T>
  T* allocate(size_t n) {
    static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= 8);
    const size_t bytes = (n * sizeof(T) + 7) & ~size_t(7);
    if (bytes > left_) grow(bytes);
    T* at = reinterpret_cast<T*>(next_);
    next_ += bytes;
    left_ -= bytes;
    return at;
  }
  void reset() {
    if (chunks_.empty()) return;
    use(0);
  }
  size_t capacity() const {
    size_t total = 0;
    for (const Chunk& chunk : chunks_) total += chunk.size;
    return total;
  }

private:
  static constexpr size_t kFirst = 2048;
  struct Chunk {
    std::unique_ptr<std::byte[]> bytes;
    size_t size;
  };
  void use(size_t k) {
    current_ = k;
    next_ = chunks_[k].bytes.get();
    left_ = chunks_[k].size;
  }
  void grow(size_t bytes) {
    for (size_t k = chunks_.empty() ? 0 : current_ + 1; k < chunks_.size(); ++k) {
      if (chunks_[k].size >= bytes) {
        use(k);
        return;
      }
    }
    const size_t size = std::max({bytes, kFirst, chunks_.empty() ? size_t(0) : chunks_.back().size * 2});
    chunks_.push_back(Chunk{std::unique_ptr<std::byte[]>(new std::byte[size]), size});
    use(chunks_.size() - 1);
  }

  std::vector<Chunk> chunks_;
  size_t current_ = 0;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
};

constexpr size_t kFramePadding = simdjson::SIMDJSON_PADDING;

// One frame's event: the frame's bytes (the parser reads a little past their end), its strings with
// escapes unescaped, and what its read made. Kept for the next frames once its event is gone.
struct HeldFrame {
  std::unique_ptr<char[]> copy;
  size_t copyCapacity = 0;
  // A frame given up by its owner, read where it lies.
  QByteArray owned;
  std::unique_ptr<uint8_t[]> unescaped;
  size_t unescapedCapacity = 0;
  uint8_t* unescapedEnd = nullptr;
  FrameArena arena;
  std::vector<std::pair<std::string_view, QString>> texts;

  const char* hold(QByteArrayView text) {
    const size_t size = size_t(text.size());
    if (copyCapacity < size + kFramePadding) {
      copyCapacity = std::max(size + kFramePadding, size_t(1024));
      copy.reset(new char[copyCapacity]);
    }
    if (size > 0) std::memcpy(copy.get(), text.data(), size);
    std::memset(copy.get() + size, 0, kFramePadding);
    return copy.get();
  }
  // Where a frame of `size` bytes unescapes its strings: never more bytes than the frame's.
  uint8_t*& unescapeRoom(size_t size) {
    if (!unescapedEnd) {
      if (unescapedCapacity < size + kFramePadding) {
        unescapedCapacity = std::max(size + kFramePadding, size_t(256));
        unescaped.reset(new uint8_t[unescapedCapacity]);
      }
      unescapedEnd = unescaped.get();
    }
    return unescapedEnd;
  }
  void reset() {
    owned = QByteArray();
    unescapedEnd = nullptr;
    arena.reset();
    texts.clear();
  }
  size_t keptBytes() const { return copyCapacity + unescapedCapacity + arena.capacity(); }
};

// The events of a stream come and go one after another: a few finished ones are kept per thread.
// Large ones are not kept.
constexpr size_t kKeptDocuments = 16;
constexpr size_t kKeptBytes = size_t(48) << 10;

struct DocumentPool {
  std::vector<std::unique_ptr<HeldFrame>> free;
  ~DocumentPool();
};
thread_local DocumentPool pool;
// Set once the pool is destroyed with its thread; an event freed after that frees its frame.
thread_local bool poolGone = false;
DocumentPool::~DocumentPool() { poolGone = true; }

void recycle(HeldFrame* parsed) {
  if (poolGone || pool.free.size() >= kKeptDocuments || parsed->keptBytes() > kKeptBytes) {
    delete parsed;
    return;
  }
  parsed->reset();
  pool.free.emplace_back(parsed);
}

std::shared_ptr<HeldFrame> freshParsed() {
  if (!poolGone && !pool.free.empty()) {
    HeldFrame* parsed = pool.free.back().release();
    pool.free.pop_back();
    return std::shared_ptr<HeldFrame>(parsed, recycle, PooledAllocator<HeldFrame>());
  }
  return std::shared_ptr<HeldFrame>(new HeldFrame, recycle, PooledAllocator<HeldFrame>());
}

// A stack of values being read, grown by doubling (the values are plain bytes).
template <class T>
class ScratchStack {
public:
  ScratchStack() = default;
  ScratchStack(const ScratchStack&) = delete;
  ScratchStack& operator=(const ScratchStack&) = delete;
  ~ScratchStack() { ::operator delete(begin_); }

  size_t size() const { return size_t(end_ - begin_); }
  const T* data() const { return begin_; }
  void push(const T& value) {
    if (end_ == last_) grow();
    *end_++ = value;
  }
  void shrinkTo(size_t n) { end_ = begin_ + n; }
  // Forgets what a very large frame made it hold.
  void trim(size_t kept) {
    if (size_t(last_ - begin_) <= kept) return;
    ::operator delete(begin_);
    begin_ = end_ = last_ = nullptr;
  }

private:
  static_assert(std::is_trivially_copyable_v<T>);
  __attribute__((noinline)) void grow() {
    const size_t n = size();
    const size_t capacity = std::max<size_t>(64, 2 * size_t(last_ - begin_));
    T* fresh = static_cast<T*>(::operator new(capacity * sizeof(T)));
    if (n > 0) std::memcpy(static_cast<void*>(fresh), begin_, n * sizeof(T));
    ::operator delete(begin_);
    begin_ = fresh;
    end_ = fresh + n;
    last_ = fresh + capacity;
  }

  T* begin_ = nullptr;
  T* end_ = nullptr;
  T* last_ = nullptr;
};

// Members and items being read, before their object or list ends and they move to the arena.
struct FrameScratch {
  ScratchStack<EventMember> members;
  ScratchStack<EventValue> items;
  void clear() {
    members.shrinkTo(0);
    items.shrinkTo(0);
  }
  void trim() {
    constexpr size_t kKept = size_t(16) << 10;
    members.trim(kKept);
    items.trim(kKept);
  }
};

// A frame nested deeper is read through simdjson's document (which refuses one past its own bound).
constexpr int kDeepestRead = 256;

class FrameBuilder {
public:
  FrameBuilder(HeldFrame& into, FrameScratch& scratch) : into_(into), scratch_(scratch) {}

  EventData::Node* newNode() { return new (into_.arena.allocate<EventData::Node>(1)) EventData::Node(); }

protected:
  // The members read since `from` become the node's.
  void finishObject(EventData::Node& node, size_t from) {
    const size_t n = scratch_.members.size() - from;
    EventMember* members = into_.arena.allocate<EventMember>(n);
    std::uninitialized_copy_n(scratch_.members.data() + from, n, members);
    uint64_t keys = 0;
    for (size_t k = 0; k < n; ++k) keys |= EventData::Node::bit(members[k].key);
    node.members = members;
    node.size = uint32_t(n);
    node.keys = keys;
    scratch_.members.shrinkTo(from);
  }
  void finishArray(EventValue& out, size_t from) {
    const size_t n = scratch_.items.size() - from;
    EventValue* items = into_.arena.allocate<EventValue>(n);
    std::uninitialized_copy_n(scratch_.items.data() + from, n, items);
    out.kind = ValueKind::Array;
    out.items = items;
    out.size = uint32_t(n);
    scratch_.items.shrinkTo(from);
  }
  static void setString(EventValue& out, std::string_view text) {
    out.kind = ValueKind::String;
    out.text = text.data();
    out.size = uint32_t(text.size());
  }

  HeldFrame& into_;
  FrameScratch& scratch_;
};

// Whether the n bytes at `from` hold a backslash. The frame is padded, so a short text is looked at in
// one sixteen-byte load.
bool hasBackslash(const char* from, size_t n) {
#if defined(__SSE2__)
  if (n <= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const unsigned found = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
    return (found & ((1u << n) - 1)) != 0;
  }
#endif
  return std::memchr(from, '\\', n) != nullptr;
}

bool isJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// What simdjson's number parser writes, written into the value.
struct NumberInto {
  EventValue* out;
  void append_s64(int64_t value) {
    out->kind = ValueKind::Signed;
    out->i = value;
  }
  void append_u64(uint64_t value) {
    out->kind = ValueKind::Unsigned;
    out->u = value;
  }
  void append_double(double value) {
    out->kind = ValueKind::Double;
    out->d = value;
  }
  void skip_double() {}
};

namespace builtin = simdjson::SIMDJSON_BUILTIN_IMPLEMENTATION;

// The frame read once, in order, over the structural marks of simdjson's first stage (its On-Demand
// parser's raw tokens, no document built): the grammar checked token by token, numbers and literals
// parsed and strings unescaped by simdjson's own routines, so what it accepts is what the document
// accepts. Each token is checked before the next is read: the one past the last is the padding's zero,
// which no rule takes.
// The top's members looked for while it is read (the envelope and the event's data), each the first of
// its key.
using Wanted = std::array<std::string_view, 5>;
using WantedFound = std::array<std::optional<EventValue>, 5>;

class FrameReader : public FrameBuilder {
public:
  FrameReader(const ondemand::parser& parser, ondemand::json_iterator& tokens, HeldFrame& into,
              FrameScratch& scratch, size_t size)
      : FrameBuilder(into, scratch), parser_(parser), tokens_(tokens), size_(size) {}

  // The object whose '{' was the last token read.
  __attribute__((noinline)) error_code object(EventData::Node& node, int depth) {
    const size_t from = scratch_.members.size();
    const uint8_t* token = next();
    if (*token != '}') {
      for (;;) {
        if (*token != '"') return simdjson::TAPE_ERROR;
        EventMember member;
        if (const error_code error = text(token, member.key)) return error;
        if (*next() != ':') return simdjson::TAPE_ERROR;
        if (const error_code error = value(next(), member.value, depth)) return error;
        scratch_.members.push(member);
        token = next();
        if (*token == ',') {
          token = next();
          continue;
        }
        if (*token == '}') break;
        return simdjson::TAPE_ERROR;
      }
    }
    finishObject(node, from);
    return simdjson::SUCCESS;
  }

  // The top object, whose '{' was the last token read, not kept: only the members wanted.
  error_code wanted(const Wanted& keys, WantedFound& found) {
    size_t cursor = 0;
    const uint8_t* token = next();
    if (*token == '}') return simdjson::SUCCESS;
    for (;;) {
      if (*token != '"') return simdjson::TAPE_ERROR;
      std::string_view key;
      if (const error_code error = text(token, key)) return error;
      if (*next() != ':') return simdjson::TAPE_ERROR;
      EventValue read;
      if (const error_code error = value(next(), read, 1)) return error;
      // Looked for from the one after the key found last: the members mostly come in the keys' order.
      for (size_t tried = 0; tried < keys.size(); ++tried, cursor = cursor + 1 == keys.size() ? 0 : cursor + 1) {
        if (sameKey(key, keys[cursor])) {
          if (!found[cursor]) found[cursor] = read;
          cursor = cursor + 1 == keys.size() ? 0 : cursor + 1;
          break;
        }
      }
      token = next();
      if (*token == ',') {
        token = next();
        continue;
      }
      if (*token == '}') return simdjson::SUCCESS;
      return simdjson::TAPE_ERROR;
    }
  }

private:
  const uint8_t* next() { return tokens_.return_current_and_advance(); }

  // The string whose quote was the last token read. Its bytes run to the next token, less the spaces
  // and the closing quote before it; one without escapes is read where it lies.
  __attribute__((always_inline)) error_code text(const uint8_t* quote, std::string_view& out) {
    const char* start = reinterpret_cast<const char*>(quote) + 1;
    const char* end = reinterpret_cast<const char*>(quote) + tokens_.peek_length(-1) - 1;
    if (*end != '"' || end < start) {
      while (end >= start && isJsonSpace(*end)) --end;
      if (end < start || *end != '"') return simdjson::STRING_ERROR;
    }
    if (!hasBackslash(start, size_t(end - start))) {
      out = std::string_view(start, size_t(end - start));
      return simdjson::SUCCESS;
    }
    return parser_.unescape(ondemand::raw_json_string(quote + 1), into_.unescapeRoom(size_)).get(out);
  }

  __attribute__((noinline)) error_code array(EventValue& out, int depth) {
    const size_t from = scratch_.items.size();
    const uint8_t* token = next();
    if (*token != ']') {
      for (;;) {
        EventValue item;
        if (const error_code error = value(token, item, depth)) return error;
        scratch_.items.push(item);
        token = next();
        if (*token == ',') {
          token = next();
          continue;
        }
        if (*token == ']') break;
        return simdjson::TAPE_ERROR;
      }
    }
    finishArray(out, from);
    return simdjson::SUCCESS;
  }

  __attribute__((noinline)) error_code nested(EventValue& out, int depth) {
    if (depth >= kDeepestRead) return simdjson::DEPTH_ERROR;
    EventData::Node* node = newNode();
    if (const error_code error = object(*node, depth + 1)) return error;
    out.kind = ValueKind::Object;
    out.object = node;
    return simdjson::SUCCESS;
  }

  __attribute__((noinline)) error_code number(const uint8_t* token, EventValue& out) {
    NumberInto number{&out};
    return builtin::numberparsing::parse_number(token, number);
  }

  // Scalars read here; objects and lists by the calls above. Tested in the order they mostly come
  // (a jump table's one indirect branch is guessed worse than these).
  __attribute__((always_inline)) error_code value(const uint8_t* token, EventValue& out, int depth) {
    const uint8_t c = *token;
    if (c == '"') {
      std::string_view bytes;
      if (const error_code error = text(token, bytes)) return error;
      setString(out, bytes);
      return simdjson::SUCCESS;
    }
    if ((c >= '0' && c <= '9') || c == '-') return number(token, out);
    if (c == '{') return nested(out, depth);
    if (c == '[') {
      if (depth >= kDeepestRead) return simdjson::DEPTH_ERROR;
      return array(out, depth + 1);
    }
    if (c == 'n') {
      if (!builtin::atomparsing::is_valid_null_atom(token)) return simdjson::N_ATOM_ERROR;
      out.kind = ValueKind::Null;
      return simdjson::SUCCESS;
    }
    if (c == 't') {
      if (!builtin::atomparsing::is_valid_true_atom(token)) return simdjson::T_ATOM_ERROR;
      out.kind = ValueKind::True;
      return simdjson::SUCCESS;
    }
    if (c == 'f') {
      if (!builtin::atomparsing::is_valid_false_atom(token)) return simdjson::F_ATOM_ERROR;
      out.kind = ValueKind::False;
      return simdjson::SUCCESS;
    }
    return simdjson::TAPE_ERROR;
  }

  const ondemand::parser& parser_;
  ondemand::json_iterator& tokens_;
  size_t size_;
};

// A frame the single read refused, read through simdjson's document, which has the final word: its
// error, or (should it read what the single read did not) its value, copied into the event.
class DomCopier : public FrameBuilder {
public:
  DomCopier(HeldFrame& into, FrameScratch& scratch, size_t size) : FrameBuilder(into, scratch), size_(size) {}

  void object(simdjson::dom::object object, EventData::Node& node) {
    const size_t from = scratch_.members.size();
    for (const auto field : object) {
      EventMember member;
      member.key = keep(field.key);
      value(field.value, member.value);
      scratch_.members.push(member);
    }
    finishObject(node, from);
  }

private:
  std::string_view keep(std::string_view text) {
    uint8_t*& end = into_.unescapeRoom(size_);
    if (!text.empty()) std::memcpy(end, text.data(), text.size());
    const std::string_view kept(reinterpret_cast<const char*>(end), text.size());
    end += text.size();
    return kept;
  }

  void value(const element& value, EventValue& out) {
    switch (value.type()) {
      case element_type::OBJECT: {
        EventData::Node* node = newNode();
        object(simdjson::dom::object(value), *node);
        out.kind = ValueKind::Object;
        out.object = node;
        return;
      }
      case element_type::ARRAY: {
        const size_t from = scratch_.items.size();
        for (const element item : simdjson::dom::array(value)) {
          EventValue read;
          this->value(item, read);
          scratch_.items.push(read);
        }
        finishArray(out, from);
        return;
      }
      case element_type::STRING: setString(out, keep(std::string_view(value))); return;
      case element_type::INT64:
        out.kind = ValueKind::Signed;
        out.i = int64_t(value);
        return;
      case element_type::UINT64:
        out.kind = ValueKind::Unsigned;
        out.u = uint64_t(value);
        return;
      case element_type::DOUBLE:
        out.kind = ValueKind::Double;
        out.d = double(value);
        return;
      case element_type::BOOL: out.kind = bool(value) ? ValueKind::True : ValueKind::False; return;
      case element_type::NULL_VALUE: out.kind = ValueKind::Null; return;
    }
  }

  size_t size_;
};

EventData::Node* readThroughDom(simdjson::dom::parser& parser, HeldFrame& into, FrameScratch& scratch,
                                      const char* data, size_t size) {
  element root;
  if (const auto error = parser.parse(reinterpret_cast<const uint8_t*>(data), size, false).get(root))
    throw FormatError(QStringLiteral("Unreadable JSON: ") + QString::fromUtf8(simdjson::error_message(error)));
  simdjson::dom::object object;
  if (root.get_object().get(object) != simdjson::SUCCESS)
    throw FormatError(QStringLiteral("Expected a JSON object, got ") + QString::fromLatin1(typeName(root.type())));
  DomCopier copier(into, scratch, size);
  EventData::Node* top = copier.newNode();
  copier.object(object, *top);
  return top;
}

// The frame (`size` bytes at `data`, padded, held by `into`) read: into its top object's node, or only
// the top's members `keys` (then none is returned).
const EventData::Node* readFrame(ondemand::parser& parser, simdjson::dom::parser* dom, HeldFrame& into,
                                 const char* data, size_t size, const Wanted* keys, WantedFound* found) {
  thread_local FrameScratch scratch;
  scratch.clear();
  struct Trim {
    ~Trim() { scratch.trim(); }
  } trim;
  EventData::Node* top = nullptr;
  ondemand::json_iterator tokens;
  // (A parser that never read a frame has nothing to read an empty one with.)
  error_code error = size == 0 ? simdjson::EMPTY
                               : parser.iterate_raw(simdjson::padded_string_view(data, size, size + kFramePadding))
                                     .get(tokens);
  if (!error && *tokens.return_current_and_advance() != '{') error = simdjson::INCORRECT_TYPE;
  if (!error) {
    FrameReader reader(parser, tokens, into, scratch, size);
    if (keys) {
      error = reader.wanted(*keys, *found);
    } else {
      top = reader.newNode();
      error = reader.object(*top, 1);
    }
  }
  // Nothing may follow the object.
  if (!error && !tokens.at_end()) error = simdjson::TAPE_ERROR;
  if (!error) return top;
  into.arena.reset();
  into.unescapedEnd = nullptr;
  scratch.clear();
  if (dom) {
    top = readThroughDom(*dom, into, scratch, data, size);
  } else {
    simdjson::dom::parser own;
    top = readThroughDom(own, into, scratch, data, size);
  }
  if (!keys) return top;
  for (size_t k = 0; k < keys->size(); ++k) {
    (*found)[k].reset();
    if (const EventValue* value = memberOf(top, (*keys)[k])) (*found)[k] = *value;
  }
  return nullptr;
}

using Envelope = std::array<std::string_view, 4>;
using EnvelopeFound = std::array<std::optional<EventValue>, 4>;

ParsedEvent parseInto(ondemand::parser& parser, simdjson::dom::parser* dom, std::shared_ptr<HeldFrame> parsed,
                      const char* data, size_t size, std::string_view member, qsizetype textFrom,
                      const Envelope* envelope, EnvelopeFound* found) {
  ParsedEvent out;
  std::optional<EventValue> value;
  if (envelope) {
    // The top is not kept: its envelope and the member are found as it is read.
    const Wanted keys{(*envelope)[0], (*envelope)[1], (*envelope)[2], (*envelope)[3], member};
    WantedFound got;
    readFrame(parser, dom, *parsed, data, size, &keys, &got);
    std::copy_n(got.begin(), 4, found->begin());
    if (!member.empty()) value = got[4];
  } else {
    const EventData::Node* top = readFrame(parser, dom, *parsed, data, size, nullptr, nullptr);
    out.top = EventData(std::shared_ptr<const EventData::Node>(parsed, top));
    if (const EventValue* read = member.empty() ? nullptr : memberOf(top, member)) value = *read;
  }
  if (value && value->kind == ValueKind::Object) {
    // Made by this read, so not const.
    auto* node = const_cast<EventData::Node*>(value->object);
    if (textFrom > 0) {
      for (const EventMember& field : *node) {
        if (field.value.isString() && qsizetype(field.value.size) >= textFrom)
          parsed->texts.emplace_back(field.value.string(), textOf(field.value.string()));
      }
      if (!parsed->texts.empty()) node->texts = &parsed->texts;
    }
    out.member = EventData(std::shared_ptr<const EventData::Node>(parsed, node));
  }
  out.frame = std::move(parsed);
  return out;
}

// The member's text when it was made ahead (known by where its bytes lie in the frame), else made now.
QString textOfMember(const EventData::Node* node, std::string_view text) {
  if (node->texts) {
    for (const auto& [bytes, made] : *node->texts)
      if (bytes.data() == text.data()) return made;
  }
  return textOf(text);
}

ParsedEvent parseCopy(QByteArrayView text, std::string_view member, const Envelope* envelope, EnvelopeFound* found) {
  thread_local ondemand::parser parser;
  thread_local simdjson::dom::parser dom;
  // The event keeps its own copy of the frame: its strings are read where they lie in it.
  std::shared_ptr<HeldFrame> parsed = freshParsed();
  const char* data = parsed->hold(text);
  return parseInto(parser, &dom, std::move(parsed), data, size_t(text.size()), member, 0, envelope, found);
}

ParsedEvent parseOwned(QByteArray text, std::string_view member, qsizetype textFrom, const Envelope* envelope,
                       EnvelopeFound* found) {
  // The room the parser reads past the end, made in the frame itself: no copy of it.
  const qsizetype size = text.size();
  text.resize(size + qsizetype(kFramePadding));
  std::memset(text.data() + size, 0, kFramePadding);
  ondemand::parser parser;
  std::shared_ptr<HeldFrame> parsed = freshParsed();
  parsed->owned = std::move(text);
  const char* data = parsed->owned.constData();
  return parseInto(parser, nullptr, std::move(parsed), data, size_t(size), member, textFrom, envelope, found);
}

}  // namespace

ParsedEvent parseEventObject(QByteArrayView text, std::string_view member) {
  return parseCopy(text, member, nullptr, nullptr);
}

ParsedEvent parseEventObject(QByteArrayView text, std::string_view member, const Envelope& envelope,
                             EnvelopeFound& found, qsizetype /*room*/) {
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

bool EventData::empty() const { return !node_ || node_->size == 0; }

QString EventData::string(std::string_view key, const QString& fallback) const {
  const EventValue* value = memberOf(node_.get(), key);
  if (value && value->isString()) return textOfMember(node_.get(), value->string());
  return stringOfValue(value, fallback);
}

std::optional<QString> EventData::stringOrNull(std::string_view key) const {
  const EventValue* value = memberOf(node_.get(), key);
  if (value && value->isString()) return textOfMember(node_.get(), value->string());
  return stringOrNullOfValue(value);
}

int EventData::integer(std::string_view key, int fallback) const {
  return integerOfValue(memberOf(node_.get(), key), fallback);
}

bool EventData::boolean(std::string_view key, bool fallback) const {
  const EventValue* value = memberOf(node_.get(), key);
  if (!value || (value->kind != ValueKind::True && value->kind != ValueKind::False)) return fallback;
  return value->kind == ValueKind::True;
}

bool EventData::isObject(std::string_view key) const {
  const EventValue* value = memberOf(node_.get(), key);
  return value && value->kind == ValueKind::Object;
}

bool EventData::isString(std::string_view key) const {
  const EventValue* value = memberOf(node_.get(), key);
  return value && value->isString();
}

bool EventData::isNumber(std::string_view key) const {
  const EventValue* value = memberOf(node_.get(), key);
  return value && value->isNumber();
}

bool EventData::isArray(std::string_view key) const {
  const EventValue* value = memberOf(node_.get(), key);
  return value && value->kind == ValueKind::Array;
}

bool EventData::has(std::string_view key) const {
  const EventValue* value = memberOf(node_.get(), key);
  return value && !value->is_null();
}

std::optional<double> EventData::number(std::string_view key) const {
  const EventValue* value = memberOf(node_.get(), key);
  if (!value) return std::nullopt;
  switch (value->kind) {
    case ValueKind::Signed: return double(value->i);
    case ValueKind::Unsigned: return double(value->u);
    case ValueKind::Double: return value->d;
    default: return std::nullopt;
  }
}

std::optional<QDateTime> EventData::dateOrNull(std::string_view key) const {
  const EventValue* value = memberOf(node_.get(), key);
  if (!value || !value->isString()) return std::nullopt;
  return parseIsoDateTimeUtf8(value->string());
}

std::optional<QStringList> EventData::strings(std::string_view key) const {
  const EventValue* value = memberOf(node_.get(), key);
  if (!value || value->kind != ValueKind::Array) return std::nullopt;
  QStringList out;
  out.reserve(qsizetype(value->size));
  for (uint32_t k = 0; k < value->size; ++k) {
    const EventValue& item = value->items[k];
    if (item.isString())
      out.append(textOf(item.string()));
    else
      out.append(readStringListOrNull(Json{{"v", Json::array({jsonOf(item)})}}, "v")->constFirst());
  }
  return out;
}

QList<EventData> EventData::objects(std::string_view key) const {
  QList<EventData> out;
  const EventValue* value = memberOf(node_.get(), key);
  if (!value || value->kind != ValueKind::Array) return out;
  out.reserve(qsizetype(value->size));
  for (uint32_t k = 0; k < value->size; ++k) {
    const EventValue& item = value->items[k];
    // Each shares the frame's event: no allocation of its own.
    if (item.kind == ValueKind::Object) out.append(EventData(std::shared_ptr<const Node>(node_, item.object)));
  }
  return out;
}

EventData EventData::object(std::string_view key) const {
  const EventValue* value = memberOf(node_.get(), key);
  if (!value || value->kind != ValueKind::Object) return {};
  return EventData(std::shared_ptr<const Node>(node_, value->object));
}

Json EventData::json() const {
  if (!node_) return Json::object();
  return jsonOfNode(*node_);
}

bool operator==(const EventData& a, const EventData& b) { return a.json() == b.json(); }

bool operator==(const EventData& a, const Json& b) { return a.json() == b; }

}  // namespace vemba
