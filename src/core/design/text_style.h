#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QLabel;

namespace vemba {

// The one text family of the app.
inline const QString kTextFamily = QStringLiteral("DM Sans");
// Where text falls back for emoji (flags, faces): DM Sans has none. Installed by scripts/setup.
inline const QString kEmojiFamily = QStringLiteral("Noto Color Emoji");

// A text style: DM Sans at a size and weight, with letter spacing and an optional line height factor.
// A default (invalid) colour means "the caller's colour", usually the palette's ink.
struct TextStyle {
  qreal size = 14;
  int weight = 400;
  qreal letterSpacing = 0;
  std::optional<qreal> height;  // line height as a factor of the size
  QColor color;

  bool operator==(const TextStyle&) const = default;

  // DM Sans in the installed face nearest to the weight (300, 400, 500 or 600), Noto Color Emoji after it.
  QFont font() const;
  // The distance between two baselines, in logical pixels.
  qreal lineHeight() const;

  TextStyle withSize(qreal value) const;
  TextStyle withWeight(int value) const;
  TextStyle withColor(const QColor& value) const;
  TextStyle withHeight(qreal value) const;
  TextStyle withLetterSpacing(qreal value) const;

  // Sets the label's font and text colour (its own palette) from the style.
  void applyTo(QLabel* label) const;
};

// The large display text: the colour and size given, weight 300, letter spacing -0.5, line height 1.25.
TextStyle displayStyle(const QColor& color, qreal size);

}  // namespace vemba
