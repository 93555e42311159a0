#include "core/design/text_style.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QPalette>

#include <cstdlib>

namespace vemba {

namespace {

struct Face {
  int weight;
  QString family;
};

const Face kFaces[] = {{300, QStringLiteral("DM Sans Light")},
                       {400, kTextFamily},
                       {500, QStringLiteral("DM Sans Medium")},
                       {600, QStringLiteral("DM Sans SemiBold")}};

bool facesInstalled() {
  static bool installed = false;
  if (!installed) installed = QFontDatabase::families().contains(kFaces[2].family);  // fonts may load later
  return installed;
}

}  // namespace

QString TextStyle::familyFor(int weight) {
  if (!facesInstalled()) return kTextFamily;
  const Face* best = &kFaces[0];
  for (const Face& face : kFaces)
    if (std::abs(face.weight - weight) < std::abs(best->weight - weight)) best = &face;
  return best->family;
}

QFont TextStyle::font() const {
  const QString family = familyFor(weight);
  QFont f(family);
  f.setFamilies({family, kEmojiFamily});
  f.setPixelSize(std::max(1, qRound(size)));
  // A face family is the weight itself; asking it for more would embolden it synthetically.
  f.setWeight(facesInstalled() ? QFont::Normal : static_cast<QFont::Weight>(weight));
  f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

qreal TextStyle::lineHeight() const {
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
