#pragma once

#include <QWidget>

#include <optional>

#include "core/widgets/color_role.h"

namespace vemba {

class PaletteText;

// A tinted circle with an icon in its middle.
class SoftCircle : public QWidget {
  Q_OBJECT
public:
  struct Icon {
    QString name;                    // Material icon name
    std::optional<qreal> size;       // default 0.48 × the circle
    std::optional<ColorRole> color;  // default muted
  };

  SoftCircle(Icon icon, qreal size, std::optional<ColorRole> color = std::nullopt, QWidget* parent = nullptr);

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Icon icon_;
  qreal size_;
  std::optional<ColorRole> color_;
};

// A list row: the icon in a soft circle `circleSize` across, the title over a line of text, and an optional
// trailing control (a switch, buttons) in the middle of the row's height.
QWidget* softCircleRow(const QString& icon, ColorRole iconColor, ColorRole circle, int circleSize, PaletteText* title,
                       PaletteText* line, QWidget* trailing, QWidget* parent = nullptr);

}  // namespace vemba
