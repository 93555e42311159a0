// libFuzzer target over the event-stream parser: the input is cut into chunks at sizes taken from
// its first bytes, and every split must give the frames of one whole chunk (or fail the same way on
// malformed UTF-8), without a crash, a hang or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "core/network/sse_frame_parser.h"
#include "core/utils/format_error.h"

namespace {

bool parse(QByteArrayView input, QByteArrayView sizes, QList<vemba::SseFrame>& out) {
  vemba::SseFrameParser parser;
  try {
    qsizetype at = 0, k = 0;
    while (at < input.size()) {
      const qsizetype n =
          sizes.isEmpty() ? input.size() : 1 + static_cast<unsigned char>(sizes[k++ % sizes.size()]) % 17;
      const qsizetype take = std::min(n, input.size() - at);
      out += parser.add(input.sliced(at, take));
      at += take;
    }
  } catch (const vemba::FormatError&) {
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const qsizetype cut = std::min<qsizetype>(data[0] % 8, qsizetype(size) - 1);
  QByteArrayView sizes(reinterpret_cast<const char*>(data) + 1, cut);
  QByteArrayView input(reinterpret_cast<const char*>(data) + 1 + cut, qsizetype(size) - 1 - cut);
  QList<vemba::SseFrame> whole, split;
  const bool okWhole = parse(input, {}, whole);
  const bool okSplit = parse(input, sizes, split);
  if (okWhole != okSplit) std::abort();
  // Frames completed before a malformed chunk may differ with the split; a clean stream may not.
  if (okWhole && whole != split) std::abort();
  for (const auto& frame : whole)
    if (!QByteArrayView(frame.data).isValidUtf8()) std::abort();
  return 0;
}
