#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vemba {

// One server-sent event frame. `data` is the frame's text in UTF-8 (already checked), so that the
// JSON reader takes it without another conversion.
struct SseFrame {
  std::optional<QString> id;
  QByteArray data;

  QString text() const { return QString::fromUtf8(data); }
  bool operator==(const SseFrame&) const = default;
};

// "SseFrame(id: 7, data: {...})".
QString toString(const SseFrame& frame);

// Cuts event-stream frames out of a byte stream delivered in arbitrary chunks. Each byte is looked at
// once: only the unfinished line is kept between chunks, never the whole tail of the stream, so one
// large frame in many small chunks stays linear. Line ends are "\n", "\r\n" and a lone "\r", also when
// the pair is split across chunks; a character split across chunks is decoded once it is whole.
class SseFrameParser {
public:
  // The frames the chunk completes, in order. Throws FormatError on malformed UTF-8 (the stream is
  // unusable from there on).
  QList<SseFrame> add(QByteArrayView bytes);
  // As add, handing each frame to `onFrame` as it completes.
  void feed(QByteArrayView bytes, const std::function<void(SseFrame&&)>& onFrame);

private:
  void checkUtf8(QByteArrayView bytes);
  void line(QByteArrayView line, const std::function<void(SseFrame&&)>& onFrame);

  QByteArray partial_;  // the current line so far
  QByteArray data_;     // data lines of the current frame, joined with "\n"
  std::optional<QString> id_;
  bool hasData_ = false;
  bool afterCr_ = false;  // the previous chunk ended with "\r": a leading "\n" belongs to it
  char pending_[4] = {};  // the start of a character split across chunks
  int pendingSize_ = 0;
};

}  // namespace vemba
