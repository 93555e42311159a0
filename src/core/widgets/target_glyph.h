/*
 * Declares a widget that keeps a size and a palette role and paints its rings from those two
 * alone.
 */
#pragma once

#include <QWidget>

#include "core/widgets/color_role.h"

namespace vemba {

// Three concentric rings, a target.
class TargetGlyph : public QWidget {
  Q_OBJECT
public:
  TargetGlyph(qreal size, ColorRole color, QWidget* parent = nullptr);

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  qreal size_;
  ColorRole color_;
};

}  // namespace vemba
