#pragma once

#include <QByteArray>

#include <QCoro/QCoroTask>

#include "core/network/app_event.h"

namespace vemba {

// A frame this long is decoded off the window's thread: a 10 MB piece held it 45 ms, most of that the
// kernel handing out fresh pages for the parsed document and the piece's text.
inline constexpr qsizetype kDecodeApartBytes = 1 << 20;
// Of such a frame, the data's strings this long are turned into text there too.
inline constexpr qsizetype kTextApartBytes = 64 << 10;

// AppEvent::decode of one event stream frame: at once for a short frame, on a worker for a long one (the
// awaiting coroutine resumes on its own thread once it is done). Throws FormatError as decode does.
QCoro::Task<AppEvent> decodeFrame(QByteArray frame);

}  // namespace vemba
