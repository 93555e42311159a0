/*
 * Reads pictures from the Qt resources, scaling them during decoding.
 */
#include "core/design/asset_picture.h"

#include <QImageReader>

namespace vemba {

QImage assetPicture(const QString& path, QSize size) {
  QImageReader reader(QStringLiteral(":/") + path);
  reader.setDecideFormatFromContent(true);
  // A 0x40 size is valid yet empty, so the picture keeps its own.
  if (size.isValid() && !size.isEmpty()) reader.setScaledSize(size);
  return reader.read();
}

}  // namespace vemba
