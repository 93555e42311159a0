#pragma once

#include <QWidget>

#include "core/widgets/color_role.h"

namespace vemba {

class AnimationController;

// An indeterminate circular progress ring: a turning arc of the given stroke in a palette colour.
class CircularSpinner : public QWidget {
  Q_OBJECT
public:
  CircularSpinner(qreal size, qreal stroke, ColorRole color, QWidget* parent = nullptr);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  qreal size_;
  qreal stroke_;
  ColorRole color_;
  AnimationController* turn_;
};

}  // namespace vemba
