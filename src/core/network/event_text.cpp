#include "core/network/event_data_node.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vemba {

namespace {

// The text's storage, with room for a whole step of sixteen units written from any unit of it.
QString::DataPointer storageFor(qsizetype bytes) {
  auto [header, units] = QTypedArrayData<char16_t>::allocate(bytes + 15);
  Q_CHECK_PTR(units);
  return QString::DataPointer(header, units, 0);
}

#if defined(__SSE2__)
// Up to sixteen bytes from `from` (all of them up to `end`), zeros after: only what lies in the text is read.
__m128i loadUpTo16(const unsigned char* from, const unsigned char* end) {
  const size_t n = size_t(end - from);
  if (n >= 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  uint64_t low = 0, high = 0;
  if (n > 8) {
    std::memcpy(&low, from, 8);
    std::memcpy(&high, end - 8, 8);
    high >>= 8 * (16 - n);
  } else if (n >= 4) {
    uint32_t first, last;
    std::memcpy(&first, from, 4);
    std::memcpy(&last, end - 4, 4);
    low = first | (uint64_t(last) >> (8 * (8 - n))) << 32;
  } else {
    for (size_t i = n; i-- > 0;) low = low << 8 | from[i];
  }
  return _mm_set_epi64x(int64_t(high), int64_t(low));
}
#endif

bool continues(unsigned char c) { return (c & 0xC0) == 0x80; }

// Qt's decoder checks every character again and takes its slow path after each non-ASCII one; here
// ASCII goes sixteen bytes at a time straight into the text's storage, and a character of two to four
// bytes is decoded where it stands. Anything Qt's decoder would treat otherwise goes to it whole: a
// text that starts with a byte order mark (dropped), an encoded surrogate (what simdjson lets through
// from a lone "\ud800" escape) and anything else that is not strictly UTF-8 (replaced).
QString widened(std::string_view utf8) {
  const auto* const start = reinterpret_cast<const unsigned char*>(utf8.data());
  const qsizetype n = qsizetype(utf8.size());
  const auto qtDecoded = [&] { return QString::fromUtf8(utf8.data() ? utf8.data() : "", n); };
  if (n == 0 || (n >= 3 && start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF)) return qtDecoded();
  QString::DataPointer storage = storageFor(n);
  char16_t* const begin = storage.data();
  char16_t* to = begin;
  const unsigned char* from = start;
  const unsigned char* const end = start + n;
  while (from < end) {
#if defined(__SSE2__)
    // A whole step is written (the storage has room past the text for it); what is past the ASCII
    // lead is written again below.
    const __m128i bytes = loadUpTo16(from, end);
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(bytes, zero));
    const unsigned high = unsigned(_mm_movemask_epi8(bytes));
    if (high == 0) {
      // The zeros after a short last step are ASCII too.
      const qsizetype step = std::min<qsizetype>(16, end - from);
      from += step;
      to += step;
      continue;
    }
    const unsigned ascii = unsigned(__builtin_ctz(high));
    from += ascii;
    to += ascii;
#else
    if (*from < 0x80) {
      *to++ = char16_t(*from++);
      continue;
    }
#endif
    // Characters beyond ASCII, one after another.
    do {
      const unsigned c = *from;
      const qsizetype left = end - from;
      if (c < 0xC2) return qtDecoded();
      if (c < 0xE0) {
        if (left < 2 || !continues(from[1])) return qtDecoded();
        *to++ = char16_t(((c & 0x1F) << 6) | (from[1] & 0x3F));
        from += 2;
      } else if (c < 0xF0) {
        // Not above 0x9F after 0xED: that would be a surrogate.
        if (left < 3 || !continues(from[1]) || !continues(from[2]) || (c == 0xE0 && from[1] < 0xA0) ||
            (c == 0xED && from[1] > 0x9F))
          return qtDecoded();
        *to++ = char16_t(((c & 0x0F) << 12) | ((from[1] & 0x3Fu) << 6) | (from[2] & 0x3Fu));
        from += 3;
      } else {
        if (c > 0xF4 || left < 4 || !continues(from[1]) || !continues(from[2]) || !continues(from[3]) ||
            (c == 0xF0 && from[1] < 0x90) || (c == 0xF4 && from[1] > 0x8F))
          return qtDecoded();
        const unsigned point = (((c & 0x07) << 18) | ((from[1] & 0x3Fu) << 12) | ((from[2] & 0x3Fu) << 6) |
                                (from[3] & 0x3Fu)) -
                               0x10000;
        *to++ = char16_t(0xD800 + (point >> 10));
        *to++ = char16_t(0xDC00 + (point & 0x3FF));
        from += 4;
      }
    } while (from < end && *from >= 0x80);
  }
  storage.size = to - begin;
  *to = u'\0';
  return QString(std::move(storage));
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
    if (kept.size == n && sameKey(std::string_view(kept.bytes.data(), n), utf8)) return kept.text;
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


}  // namespace vemba
