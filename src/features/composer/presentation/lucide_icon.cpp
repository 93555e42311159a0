/*
 * Turns inner SVG markup into tinted pixmaps and draws them. paint asks pixmap for the glyph at
 * the painter's device ratio; pixmap looks in a static hash, then in KeptPictures, and renders the
 * built document only when neither has it.
 */
#include "features/composer/presentation/lucide_icon.h"

#include <QHash>
#include <QPaintDevice>
#include <QPainter>

#include "core/design/kept_pictures.h"
#include "core/platform/svg_module.h"

namespace vemba::LucideIcon {

QString document(const QString& markup, qreal strokeWidth) {
  // Two decimals, then spare zeros go but one stays after the point: 2 gives "2.00" and then
  // "2.0", 1.5 gives "1.5", 1.75 is kept.
  QString width = QString::number(strokeWidth, 'f', 2);
  while (width.endsWith(QLatin1Char('0')) && !width.endsWith(QStringLiteral(".0"))) width.chop(1);
  return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" )"
                        R"(stroke-width="%1" stroke-linecap="round" stroke-linejoin="round">%2</svg>)")
      .arg(width, markup);
}

QPixmap pixmap(const QString& markup, qreal size, const QColor& color, qreal strokeWidth, qreal devicePixelRatio) {
  // The same glyphs repeat on every composer: each is rendered once per look.
  static QHash<QString, QPixmap> cache;
  const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                          .arg(markup)
                          .arg(size)
                          .arg(color.name(QColor::HexArgb))
                          .arg(strokeWidth)
                          .arg(devicePixelRatio);
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  // Kept between runs too: an earlier start's glyph needs no parse of the SVG nor a render.
  const QImage kept = KeptPictures::findOrDraw(QStringLiteral("lucide|") + key, [&] {
    // Device pixels: size 18 at ratio 1.5 gives 27. The floor of 1 avoids a null pixmap, which
    // cannot be painted on.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap drawn(pixels, pixels);
    drawn.fill(Qt::transparent);
    {
      QPainter p(&drawn);
      p.setRenderHint(QPainter::Antialiasing);
      parseSvg(document(markup, strokeWidth).toUtf8())->render(&p, QRectF(0, 0, pixels, pixels));
      // Tinted like a source-in colour filter: the colour wherever the glyph has ink.
      p.setCompositionMode(QPainter::CompositionMode_SourceIn);
      p.fillRect(drawn.rect(), color);
    }
    return drawn.toImage();
  });
  QPixmap out = QPixmap::fromImage(kept);
  // Set after the lookup, so a kept image and a fresh one both get it.
  out.setDevicePixelRatio(devicePixelRatio);
  // Emptied whole rather than entry by entry, so it holds at most 65 pixmaps.
  if (cache.size() > 64) cache.clear();
  cache.insert(key, out);
  return out;
}

void paint(QPainter& painter, const QRectF& rect, const QString& markup, qreal size, const QColor& color,
           qreal strokeWidth) {
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  QRectF target(0, 0, size, size);
  target.moveCenter(rect.center());
  // The source rectangle counts pixmap pixels, the target logical ones: size 18 at ratio 2 reads
  // 36 × 36 into 18 × 18.
  painter.drawPixmap(target, pixmap(markup, size, color, strokeWidth, ratio), QRectF(0, 0, size * ratio, size * ratio));
}

}  // namespace vemba::LucideIcon
