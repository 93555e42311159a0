#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

#include <QCoro/QCoroTask>

namespace vemba {

// Frames larger than this (in pixels of the stored picture) are refused before decoding: a QR frame
// is drawn at its original width, so the stored size itself must be bounded.
inline constexpr qint64 kMaxFramePixels = 40LL * 1000 * 1000;

// At `width` when the picture is wider (never scaled up), its original size otherwise; a null image
// for bytes that are no picture or exceed the limit. On the calling thread.
QImage decodeFrame(const QByteArray& bytes, std::optional<int> width);
// The same on a worker; the result comes back on the UI thread.
QCoro::Task<QImage> decodeFrameOffThread(QByteArray bytes, std::optional<int> width);

}  // namespace vemba
