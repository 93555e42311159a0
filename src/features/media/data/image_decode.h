#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <QCoro/QCoroTask>

namespace vemba {

// Pictures from outside are decoded at the size they are shown, never larger, and never into more than
// kDecodeLimitMiB of memory whatever their header claims.
inline constexpr int kDecodeLimitMiB = 64;

// On the calling thread: scaled down, aspect kept, to fit inside `box` (or, with KeepAspectRatioByExpanding,
// to cover it); no scaling for an empty box. A null image for bytes that are not a picture or would need
// more memory than the limit.
QImage decodeImage(const QByteArray& bytes, QSize box, Qt::AspectRatioMode mode = Qt::KeepAspectRatio);
// The same on a worker thread; the result comes back on the UI thread.
QCoro::Task<QImage> decodeImageOffThread(QByteArray bytes, QSize box, Qt::AspectRatioMode mode = Qt::KeepAspectRatio);

}  // namespace vemba
