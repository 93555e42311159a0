/*
 * Interpolates shadows between two states: lists are paired by index, each pair is blended field
 * by field, and colours are blended channel by channel. Nothing is kept between calls.
 */
#include "core/design/box_shadow.h"

#include <algorithm>
#include <cmath>

namespace vemba {

namespace {

// Rounds to the nearest level, so 0 to 255 at t 0.5 gives 128; the clamp keeps the channel valid
// when t overshoots 0..1.
int lerpChannel(int a, int b, qreal t) { return std::clamp(static_cast<int>(std::lround(a + (b - a) * t)), 0, 255); }

// Keeps red, green and blue, so a fade moves alpha alone and does not drift towards black.
QColor transparentCopy(QColor color) {
  color.setAlpha(0);
  return color;
}

}  // namespace

QColor lerpColor(const QColor& a, const QColor& b, qreal t) {
  const QRgb x = a.rgba();
  const QRgb y = b.rgba();
  return QColor(lerpChannel(qRed(x), qRed(y), t), lerpChannel(qGreen(x), qGreen(y), t),
                lerpChannel(qBlue(x), qBlue(y), t), lerpChannel(qAlpha(x), qAlpha(y), t));
}

BoxShadow BoxShadow::scaled(qreal factor) const {
  return {color, offset * factor, blurRadius * factor, spreadRadius * factor};
}

// An overshooting t cannot make the blur negative, but the spread may be.
BoxShadow BoxShadow::lerp(const BoxShadow& a, const BoxShadow& b, qreal t) {
  return {lerpColor(a.color, b.color, t), a.offset + (b.offset - a.offset) * t,
          std::max<qreal>(0, a.blurRadius + (b.blurRadius - a.blurRadius) * t),
          a.spreadRadius + (b.spreadRadius - a.spreadRadius) * t};
}

ShadowList lerpShadows(const ShadowList& a, const ShadowList& b, qreal t) {
  ShadowList result;
  const qsizetype common = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < common; ++i) result.append(BoxShadow::lerp(a[i], b[i], t));
  // Faded entries stay in the list even at alpha 0.
  for (qsizetype i = common; i < a.size(); ++i) {
    BoxShadow gone = a[i];
    gone.color = transparentCopy(gone.color);
    result.append(BoxShadow::lerp(a[i], gone, t));
  }
  for (qsizetype i = common; i < b.size(); ++i) {
    BoxShadow from = b[i];
    from.color = transparentCopy(from.color);
    result.append(BoxShadow::lerp(from, b[i], t));
  }
  return result;
}

}  // namespace vemba
