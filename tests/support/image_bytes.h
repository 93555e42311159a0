#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace vemba::test {

// A picture as the bytes of a file in `format` ("PNG", "JPEG", …), as a server would send it.
inline QByteArray imageBytes(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, quality);
  return bytes;
}

}  // namespace vemba::test
