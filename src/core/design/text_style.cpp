/*
 * Turns a style's plain values into Qt fonts, baseline distances and label colours. The font is
 * built anew on each call, and both the line height without a factor and the label setup rely on
 * it. The modifiers change one field of a copy and return it, so they chain and leave the original
 * untouched.
 */
#include "core/design/text_style.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPalette>

#include <cstdlib>

namespace vemba {

namespace {

// The weights the app's face is installed in, one face each.
constexpr int kFaceWeights[] = {300, 400, 500, 600};

// Only a strictly smaller distance replaces the best, so a tie keeps the lighter face: 450 gives
// 400, and 700 gives 600.
int faceWeight(int weight) {
  int best = kFaceWeights[0];
  for (int face : kFaceWeights)
    if (std::abs(face - weight) < std::abs(best - weight)) best = face;
  return best;
}

}  // namespace

QFont TextStyle::font() const {
  QFont f(kTextFamily);
  f.setFamilies({kTextFamily, kEmojiFamily});
  // Pixel sizes are whole and must be above zero, so 13.5 becomes 14 and 0 becomes 1.
  f.setPixelSize(std::max(1, qRound(size)));
  // The weight of an installed face: one between two would be drawn by a neighbour, and one above the
  // heaviest emboldened synthetically.
  f.setWeight(static_cast<QFont::Weight>(faceWeight(weight)));
  f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

qreal TextStyle::lineHeight() const {
  // Uses the unrounded size: 13.5 with factor 1.25 gives 16.875, though the font is 14 pixels.
  if (height) return size * *height;
  return QFontMetricsF(font()).lineSpacing();
}

TextStyle TextStyle::withSize(qreal value) const {
  TextStyle s = *this;
  s.size = value;
  return s;
}

TextStyle TextStyle::withWeight(int value) const {
  TextStyle s = *this;
  s.weight = value;
  return s;
}

TextStyle TextStyle::withColor(const QColor& value) const {
  TextStyle s = *this;
  s.color = value;
  return s;
}

TextStyle TextStyle::withHeight(qreal value) const {
  TextStyle s = *this;
  s.height = value;
  return s;
}

TextStyle TextStyle::withLetterSpacing(qreal value) const {
  TextStyle s = *this;
  s.letterSpacing = value;
  return s;
}

void TextStyle::applyTo(QLabel* label) const {
  label->setFont(font());
  if (color.isValid()) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    label->setPalette(p);
  }
}

TextStyle displayStyle(const QColor& color, qreal size) {
  return TextStyle{.size = size, .weight = 300, .letterSpacing = -0.5, .height = 1.25, .color = color};
}

}  // namespace vemba
