#pragma once

#include <QWidget>

#include <optional>

#include "core/widgets/color_role.h"

namespace vemba {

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

}  // namespace vemba
