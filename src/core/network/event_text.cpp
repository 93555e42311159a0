#include "core/network/event_data_node.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vemba {

namespace {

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


}  // namespace vemba
