#pragma once

#include <QWidget>

#include "core/async/clock.h"

class QGraphicsOpacityEffect;

namespace vemba {

class AnimationController;

// Fades its child in while it rises into place, once, when first shown.
class FadeInSlide : public QWidget {
  Q_OBJECT
public:
  FadeInSlide(QWidget* child, Duration duration, qreal rise, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  // The curved progress, 0 to 1.
  qreal progress() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void place();
  QWidget* child_;
  qreal rise_;
  AnimationController* t_;
  QGraphicsOpacityEffect* opacity_;
  bool started_ = false;
};

}  // namespace vemba
