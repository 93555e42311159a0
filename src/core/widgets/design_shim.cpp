/*
 * Hands out the light and dark colours, fonts, icons, shadows and glass fill that the widgets draw
 * with. A palette is built on first use and returned by reference; which one a widget gets depends
 * on a property of its window. Icons and shadows are rendered into images once and then copied,
 * from caches keyed by what affects their pixels, the device scale included. These caches and the
 * font flag are shared statics without locks, so calls belong on the GUI thread.
 */
#include "core/widgets/design_shim.h"

#include <QCache>
#include <QDirIterator>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cmath>

#include "core/widgets/brand_picture.h"

namespace vemba::shim {
namespace {

// fromRgba keeps the top byte as alpha, which constructing a QColor from the number would drop:
// 0x1A221E1A has alpha 0x1A, 26 of 255, about 10%.
QColor argb(quint32 v) { return QColor::fromRgba(v); }

Palette makeLight() {
  Palette p;
  p.background = argb(0xFFF8F3E6); p.ink = argb(0xFF14110E); p.card = argb(0xFFFFFCF3);
  p.primary = argb(0xFF181512); p.onPrimary = argb(0xFFFBF6EB); p.secondary = argb(0xFFEAE4D7);
  p.onSecondary = argb(0xFF181512); p.sunken = argb(0xFFEEE9DE); p.muted = argb(0xFF645C53);
  p.peach = argb(0xFFF8D2B9); p.danger = argb(0xFFD73337); p.success = argb(0xFF5E8F5F);
  p.hairline = argb(0x1A221E1A); p.line = argb(0x24221E1A); p.glass = argb(0xD1FFFCF3);
  p.focusRing = argb(0x47181512); p.bubble = argb(0xFF181512); p.cream = argb(0xFFFCF8F5);
  p.clay = argb(0xFFFFCAAA); p.blue = argb(0xFFA5D2ED); p.green = argb(0xFFADD8AD);
  p.lilac = argb(0xFFD7C4EE); p.coral = argb(0xFFF7907C); p.violet = argb(0xFF7D62FF);
  p.deepGreen = argb(0xFF3F7A43); p.orange = argb(0xFFA9521A);
  // Each entry is colour, offset, blur, spread. A negative spread shrinks the box before blurring:
  // -24 makes a 300 px wide box 252 px wide.
  p.cardShadow = {{argb(0x42181512), {0, 10}, 30, -24}, {argb(0x0A181512), {0, 1}, 1, 0}};
  p.floatingShadow = {{argb(0x61181512), {0, 24}, 60, -30}};
  p.liftedShadow = {{argb(0x29181512), {0, 18}, 20, 0}};
  return p;
}

Palette makeDark() {
  Palette p;
  p.background = argb(0xFF100D0A); p.ink = argb(0xFFF8F3E8); p.card = argb(0xFF1B1814);
  p.primary = argb(0xFFF8F3E8); p.onPrimary = argb(0xFF14110E); p.secondary = argb(0xFF25211D);
  p.onSecondary = argb(0xFFF8F3E8); p.sunken = argb(0xFF201C18); p.muted = argb(0xFFA39E94);
  p.peach = argb(0xFF876655); p.danger = argb(0xFFE24947); p.success = argb(0xFF8DBB8E);
  p.hairline = argb(0x1AEEEBE4); p.line = argb(0x24EEEBE4); p.glass = argb(0x9E13110F);
  p.focusRing = argb(0x59F8F3E8); p.bubble = argb(0xFFF8F3E8); p.cream = argb(0xFFFCF8F5);
  p.clay = argb(0xFFC08A6A); p.blue = argb(0xFF6799B7); p.green = argb(0xFF7BA57C);
  p.lilac = argb(0xFFA28EBB); p.coral = argb(0xFFFBA290); p.violet = argb(0xFF9C86FF);
  p.deepGreen = argb(0xFF8DBB8E); p.orange = argb(0xFFE59A62);
  p.cardShadow = {{argb(0x66000000), {0, 1}, 2, 0}};
  p.floatingShadow = {{argb(0xE6000000), {0, 18}, 45, -24}};
  p.liftedShadow = {{argb(0x66000000), {0, 18}, 20, 0}};
  p.dark = true;
  return p;
}

void loadFonts() {
  static bool loaded = false;
  if (loaded) return;
  // Set before the loop, so the fonts are tried once per process, even if some fail to register.
  loaded = true;
  QDirIterator it(QStringLiteral(":/fonts"), QDirIterator::Subdirectories);
  while (it.hasNext()) {
    // The latin-ext subsets register under the same family names but lack the basic letters,
    // and would shadow the latin files.
    const QString file = it.next();
    if (!file.contains(QStringLiteral("-ext-"))) QFontDatabase::addApplicationFont(file);
  }
}

}  // namespace

// Built on the first call and alive until the program ends, so callers may keep the reference.
const Palette& lightPalette() { static const Palette p = makeLight(); return p; }
const Palette& darkPalette() { static const Palette p = makeDark(); return p; }

const Palette& paletteOf(const QWidget* widget) {
  // A null widget gets the light palette, and so does a window that never had the property set,
  // since an absent property reads as false.
  const QWidget* w = widget ? widget->window() : nullptr;
  return w && w->property("vembaDark").toBool() ? darkPalette() : lightPalette();
}

// Must be given the top-level window: paletteOf() reads the property from window(), so setting it
// on a child changes nothing.
void setDark(QWidget* window, bool dark) { window->setProperty("vembaDark", dark); }

QFont font(qreal pixelSize, int weight, qreal letterSpacing) {
  loadFonts();
  // Each weight is its own family in the packaged files; asking "DM Sans" for weight 500 gets Regular.
  const char* family = weight <= 350 ? "DM Sans Light" : weight <= 450 ? "DM Sans" : weight <= 550 ? "DM Sans Medium"
                                                                                               : "DM Sans SemiBold";
  // The cut-offs lie midway between the named weights, so an in-between weight takes the nearest
  // family: 450 is still "DM Sans", 451 is Medium.
  QFont f(QString::fromLatin1(family));
  f.setPixelSize(qMax(1, qRound(pixelSize)));
  // setPixelSize takes whole numbers only, so a fractional size is set in points instead, which
  // replaces the pixel size. The factor 0.75 is 72/96 and holds at 96 logical DPI: 13.5 px becomes
  // 10.125 pt.
  if (std::abs(pixelSize - std::round(pixelSize)) > 0.01) f.setPointSizeF(pixelSize * 0.75);
  f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

void paintIcon(QPainter& painter, const QRectF& rect, const QString& name, qreal size, const QColor& color) {
  loadFonts();
  const qreal scale = BrandPicture::deviceScale(painter);
  // Shaping a ligature costs more than copying its pixels; icons repeat, so keep them.
  static QCache<QString, QImage> cache(256);
  const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(size).arg(color.rgba()).arg(scale);
  QImage* glyph = cache.object(key);
  if (!glyph) {
    QString ligature = name;
    bool outlined = false;
    for (const char* suffix : {"_outlined", "_rounded", "_sharp"}) {
      // "bolt_outlined" becomes the ligature "bolt" in the outlined family; "_rounded" and
      // "_sharp" are cut off too, but draw from the plain family.
      if (ligature.endsWith(QLatin1String(suffix))) {
        outlined = qstrcmp(suffix, "_outlined") == 0;
        ligature.chop(qsizetype(qstrlen(suffix)));
      }
    }
    QFont f(outlined ? QStringLiteral("Material Icons Outlined") : QStringLiteral("Material Icons"));
    f.setPixelSize(qMax(1, qRound(size)));
    // The square is a quarter larger than the icon, leaving room around the glyph: size 24 gives
    // 30 logical pixels, or 60 device pixels at scale 2.
    const int side = qCeil(size * 1.25);
    glyph = new QImage(QSize(qCeil(side * scale), qCeil(side * scale)), QImage::Format_ARGB32_Premultiplied);
    glyph->setDevicePixelRatio(scale);
    glyph->fill(Qt::transparent);
    QPainter g(glyph);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::TextAntialiasing);
    g.setFont(f);
    g.setPen(color);
    g.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, ligature);
    g.end();
    // The cache owns the image from here and may delete it on a later insert, so the pointer is
    // good only within this call. Each entry costs 1 of 256, so the new one is never refused.
    cache.insert(key, glyph);
  }
  // Taken from the real pixel width, which was rounded up, so the image is not rescaled: 30 at
  // scale 1.25 needs 37.5, gets 38 pixels and is drawn 30.4 wide.
  const qreal side = glyph->width() / scale;
  painter.drawImage(QRectF(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), *glyph);
}

void paintShadows(QPainter& painter, const QRectF& rect, qreal radius, const QList<Shadow>& shadows) {
  const qreal dpr = BrandPicture::deviceScale(painter);
  for (const Shadow& s : shadows) {
    const QRectF box = rect.adjusted(-s.spreadRadius, -s.spreadRadius, s.spreadRadius, s.spreadRadius)
                           .translated(s.offset);
    // A negative spread can use up a small box: 40 px wide with spread -24 leaves -8, and nothing
    // is drawn.
    if (box.width() <= 0 || box.height() <= 0 || s.color.alpha() == 0) continue;
    // The corner radius follows the spread but stays between 0 and half the shorter side: radius
    // 20 with spread -24 gives 0.
    const qreal r = qBound<qreal>(0, radius + s.spreadRadius, qMin(box.width(), box.height()) / 2);
    const qreal sigma = s.blurRadius > 0 ? s.blurRadius * 0.57735 + 0.5 : 0;
    // A blurred rounded square, sliced into nine: corners kept, edges and middle stretched.
    static QCache<QString, QImage> cache(128);
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(r).arg(sigma).arg(s.color.rgba()).arg(dpr);
    QImage* tile = cache.object(key);
    // Two corners plus 2 px of straight edge to stretch. The box size plays no part in the tile,
    // so boxes of different sizes share one and the key leaves the size out.
    const qreal core = 2 * r + 2;
    if (!tile) {
      QImage square(QSize(qCeil(core * dpr), qCeil(core * dpr)), QImage::Format_ARGB32_Premultiplied);
      square.fill(Qt::transparent);
      {
        QPainter q(&square);
        q.setRenderHint(QPainter::Antialiasing);
        q.setPen(Qt::NoPen);
        q.setBrush(Qt::black);
        q.drawRoundedRect(QRectF(0, 0, square.width(), square.height()), r * dpr, r * dpr);
      }
      int pad = 0;
      QImage blurred = BrandPicture::blurredSilhouette(square, s.color, sigma * dpr, &pad);
      tile = new QImage(blurred);
      tile->setDevicePixelRatio(1);
      cache.insert(key, tile);
    }
    // Worked out from the tile, because a cached tile comes without its pad: 156 pixels at scale 2
    // with a core of 38 gives (78 - 38) / 2 = 20.
    const qreal padLogical = (tile->width() / dpr - core) / 2;
    const QRectF target = box.adjusted(-padLogical, -padLogical, padLogical, padLogical);
    const qreal cornerL = r + 1 + padLogical;  // corner size in logical pixels
    const qreal cornerD = cornerL * dpr;
    const qreal tw = tile->width(), th = tile->height();
    const qreal xs[4] = {target.left(), target.left() + cornerL, target.right() - cornerL, target.right()};
    const qreal ys[4] = {target.top(), target.top() + cornerL, target.bottom() - cornerL, target.bottom()};
    const qreal sx[4] = {0, cornerD, tw - cornerD, tw};
    const qreal sy[4] = {0, cornerD, th - cornerD, th};
    // Happens when the box is narrower or lower than 2r + 2, as with a circle or pill. The corners
    // would overlap, so the whole tile is scaled onto the target.
    if (xs[2] < xs[1] || ys[2] < ys[1]) {
      painter.drawImage(target, *tile);
      continue;
    }
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        painter.drawImage(QRectF(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]), *tile,
                          QRectF(sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]));
  }
}

QMargins shadowRoom(const QList<Shadow>& shadows) {
  QMargins room;
  for (const Shadow& s : shadows) {
    // Past one and a half sigma the blur is too faint to see; keep the room small.
    const qreal reach = qMax<qreal>(0, (s.blurRadius > 0 ? (s.blurRadius * 0.57735 + 0.5) * 1.5 : 0) + s.spreadRadius);
    // The offset adds room on one side and takes it from the other; starting from 0 keeps margins
    // from going negative. Blur 60, spread -30 and offset (0, 24) reach 22.7: left and right 23,
    // top 0, bottom 47. The sigma formula must match paintShadows().
    room.setLeft(qMax(room.left(), qCeil(reach - s.offset.x())));
    room.setRight(qMax(room.right(), qCeil(reach + s.offset.x())));
    room.setTop(qMax(room.top(), qCeil(reach - s.offset.y())));
    room.setBottom(qMax(room.bottom(), qCeil(reach + s.offset.y())));
  }
  return room;
}

void paintGlass(QPainter& painter, const QRectF& rect, qreal radius, const Palette& palette) {
  painter.save();
  painter.setPen(QPen(palette.hairline, 1));
  painter.setBrush(palette.glass);
  // The half-pixel inset puts the 1 px border wholly inside the rectangle instead of straddling
  // its edge.
  painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  painter.restore();
}

}  // namespace vemba::shim
