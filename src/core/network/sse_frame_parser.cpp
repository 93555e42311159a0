#include "core/network/sse_frame_parser.h"

#include <cstring>

#include "core/utils/format_error.h"

namespace vemba {

namespace {

// Bytes of a sequence from its lead byte; 1 for ASCII and for bytes no sequence starts with (the
// validator rejects those).
int sequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Where a trailing, still incomplete sequence starts; bytes.size() when the chunk ends on a whole one.
qsizetype incompleteTail(QByteArrayView bytes) {
  const qsizetype n = bytes.size();
  for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(bytes[n - back]);
    if (isContinuation(c)) continue;
    return sequenceLength(c) > back ? n - back : n;
  }
  return n;
}

[[noreturn]] void malformed() { throw FormatError("Malformed UTF-8 in the event stream"); }

bool isBlank(QByteArrayView text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
  return true;
}

}  // namespace

QString toString(const SseFrame& frame) {
  return QStringLiteral("SseFrame(id: ") + frame.id.value_or(QString()) + QStringLiteral(", data: ") + frame.text() +
         QStringLiteral(")");
}

void SseFrameParser::checkUtf8(QByteArrayView bytes) {
  if (pendingSize_ > 0) {
    // Complete the character the previous chunk began. The writes are bounded by the sequence's length
    // (at most 4, the buffer's size), which the compiler can see.
    const int length = sequenceLength(static_cast<unsigned char>(pending_[0]));
    int have = pendingSize_;
    qsizetype taken = 0;
    while (have < length && taken < bytes.size()) {
      if (!isContinuation(static_cast<unsigned char>(bytes[taken]))) malformed();
      pending_[have++] = bytes[taken++];
    }
    pendingSize_ = have;
    if (have < length) return;
    if (!QByteArrayView(pending_, pendingSize_).isValidUtf8()) malformed();
    pendingSize_ = 0;
    bytes = bytes.sliced(taken);
  }
  const qsizetype whole = incompleteTail(bytes);
  if (!bytes.first(whole).isValidUtf8()) malformed();
  pendingSize_ = static_cast<int>(bytes.size() - whole);
  std::memcpy(pending_, bytes.data() + whole, static_cast<size_t>(pendingSize_));
}

QList<SseFrame> SseFrameParser::add(QByteArrayView bytes) {
  QList<SseFrame> frames;
  feed(bytes, [&frames](SseFrame&& frame) { frames.append(std::move(frame)); });
  return frames;
}

void SseFrameParser::feed(QByteArrayView bytes, const std::function<void(SseFrame&&)>& onFrame) {
  checkUtf8(bytes);
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  if (afterCr_ && p < end) {
    afterCr_ = false;
    if (*p == '\n') ++p;
  }
  // The next "\r" is looked up once and reused until passed: a stream without them costs one scan.
  const char* cr = p;
  auto nextCr = [&](const char* from) {
    const void* hit = std::memchr(from, '\r', static_cast<size_t>(end - from));
    return hit ? static_cast<const char*>(hit) : end;
  };
  cr = nextCr(p);
  while (p < end) {
    const void* lfHit = std::memchr(p, '\n', static_cast<size_t>((cr < end ? cr : end) - p));
    const char* eol = lfHit ? static_cast<const char*>(lfHit) : cr;
    if (eol == end) {
      partial_.append(p, end - p);
      return;
    }
    QByteArrayView piece(p, eol - p);
    if (partial_.isEmpty()) {
      line(piece, onFrame);
    } else {
      partial_.append(piece);
      line(partial_, onFrame);
      partial_.clear();
    }
    p = eol + 1;
    if (*eol == '\r') {
      if (p == end) {
        afterCr_ = true;
      } else if (*p == '\n') {
        ++p;
      }
      cr = p < end ? nextCr(p) : end;
    }
  }
}

void SseFrameParser::line(QByteArrayView text, const std::function<void(SseFrame&&)>& onFrame) {
  if (text.isEmpty()) {
    // A blank line ends the frame.
    if (hasData_ && !isBlank(data_)) onFrame(SseFrame{std::move(id_), std::move(data_)});
    data_ = QByteArray();
    id_.reset();
    hasData_ = false;
    return;
  }
  if (text[0] == ':') return;  // a comment
  QByteArrayView field = text;
  QByteArrayView value;
  if (const qsizetype colon = text.indexOf(':'); colon >= 0) {
    field = text.first(colon);
    value = text.sliced(colon + 1);
    if (value.startsWith(' ')) value = value.sliced(1);
  }
  if (field == "data") {
    if (hasData_) data_.append('\n');
    data_.append(value);
    hasData_ = true;
  } else if (field == "id") {
    id_ = QString::fromUtf8(value);
  }
}

}  // namespace vemba
