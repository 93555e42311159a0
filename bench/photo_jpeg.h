#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace vemba::bench {

// A photo-like JPEG of `size` (quality 88): a gradient under `patches` coloured patches of `patch`, so that
// it neither compresses to nothing nor decodes like noise.
inline QByteArray photoJpeg(QSize size, int patches, QSize patch) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, size.width(), size.height());
  g.setColorAt(0, QColor(40, 90, 160));
  g.setColorAt(1, QColor(200, 160, 90));
  p.fillRect(image.rect(), g);
  for (int i = 0; i < patches; ++i)
    p.fillRect(QRect(QPoint((i * 97) % size.width(), (i * 53) % size.height()), patch), QColor::fromHsv(i % 360, 120, 200));
  p.end();
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 88);
  return out;
}

}  // namespace vemba::bench
