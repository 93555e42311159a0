/*
 * Animates one child by opacity and vertical offset, both derived from the same curved progress.
 * The first show starts the controller, and each value change runs place(); a resize runs it too,
 * since no layout manages the child. Size hints are passed through from the child, so the wrapper
 * takes the same room.
 */
#include "core/widgets/fade_in_slide.h"

#include <QGraphicsOpacityEffect>

#include "core/ui/animation_controller.h"

namespace vemba {

FadeInSlide::FadeInSlide(QWidget* child, Duration duration, qreal rise, QWidget* parent)
    : QWidget(parent), child_(child), rise_(rise), t_(new AnimationController(duration, this)) {
  t_->setCurve(Curves::easeOutCubic);
  child_->setParent(this);
  opacity_ = new QGraphicsOpacityEffect(child_);
  // Starts transparent, matching progress 0, before the first place() call.
  opacity_->setOpacity(0);
  child_->setGraphicsEffect(opacity_);
  connect(t_, &AnimationController::valueChanged, this, [this] { place(); });
  setSizePolicy(child_->sizePolicy());
}

qreal FadeInSlide::progress() const { return t_->curved(); }

QSize FadeInSlide::sizeHint() const { return child_->sizeHint(); }
QSize FadeInSlide::minimumSizeHint() const { return child_->minimumSizeHint(); }
bool FadeInSlide::hasHeightForWidth() const { return child_->hasHeightForWidth(); }
int FadeInSlide::heightForWidth(int width) const { return child_->heightForWidth(width); }

void FadeInSlide::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  // Runs once: showing it again later does not restart it.
  started_ = true;
  t_->forward();
  place();
}

void FadeInSlide::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void FadeInSlide::place() {
  const qreal t = progress();
  opacity_->setOpacity(t);
  // The effect is dropped once fully shown: nothing is drawn through it any more.
  if (t >= 1.0) opacity_->setEnabled(false);
  // The offset shrinks as progress grows: with a rise of 20, progress 0.25 puts the child 15
  // pixels down and progress 1 puts it at 0.
  child_->setGeometry(0, qRound(rise_ * (1 - t)), width(), height());
}

}  // namespace vemba
#include "moc_fade_in_slide.cpp"
