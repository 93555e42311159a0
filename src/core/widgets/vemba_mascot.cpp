/*
 * Draws the mascot's picture with two independent animations: a cross-fade when the picture
 * changes and a slow bob. Both controllers just request repaints; paintEvent reads their values
 * and draws the old picture, if there is one, and then the new. The bob runs while the widget is
 * shown and bobbing is on, while the fade does not depend on show and hide events.
 */
#include "core/widgets/vemba_mascot.h"

#include <QPainter>

#include <cmath>

#include "core/ui/animation_controller.h"
#include "core/widgets/brand_picture.h"

namespace vemba {

VembaMascot::VembaMascot(VembaPose pose, qreal size, bool bob, QWidget* parent)
    : QWidget(parent),
      pose_(pose),
      size_(size),
      bob_(bob),
      fade_(new AnimationController(Duration(kFadeMs), this)),
      bobbing_(new AnimationController(Duration(kBobLegMs), this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(sizeHint());
  // Starts at full weight, so the first pose appears without a fade.
  fade_->setValue(1);
  bobbing_->setCurve(&Curves::easeInOut);
  connect(fade_, &AnimationController::valueChanged, this, [this] { update(); });
  connect(fade_, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
    // Once the new picture is fully in, the old one is dropped and paintEvent draws a single
    // image.
    if (status == AnimationController::Status::completed) previousPicture_.clear();
  });
  connect(bobbing_, &AnimationController::valueChanged, this, [this] { update(); });
}

QSize VembaMascot::sizeHint() const {
  return QSize(qCeil(size_ * BrandPicture::aspect(pose_.picture())), qCeil(size_));
}

qreal VembaMascot::bobOffset() const { return bobbing_->curved() * kBobRise; }
qreal VembaMascot::fadeProgress() const { return fade_->value(); }

void VembaMascot::setPose(VembaPose pose) {
  if (pose == pose_) return;
  const QString before = pose_.picture();
  pose_ = pose;
  // Poses can share a picture, as thinking and remembering do; the pose is still recorded above.
  if (before == pose_.picture()) return;  // same picture: nothing to fade
  previousPicture_ = before;
  fade_->setValue(0);
  fade_->forward();
  update();
}

void VembaMascot::setBob(bool bob) {
  if (bob == bob_) return;
  bob_ = bob;
  if (!bob_)
    bobbing_->stop();  // stays where it is
  else if (isVisible())
    bobbing_->repeat(true);
}

bool VembaMascot::isBobbing() const { return bobbing_->isAnimating(); }
bool VembaMascot::isCrossFading() const { return fade_->isAnimating(); }

void VembaMascot::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (bob_ && !bobbing_->isAnimating()) bobbing_->repeat(true);
}

void VembaMascot::hideEvent(QHideEvent* event) {
  // bob_ stays as it was, so the next showEvent resumes bobbing.
  bobbing_->stop();
  QWidget::hideEvent(event);
}

void VembaMascot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const qreal dpr = BrandPicture::deviceScale(painter);
  const qreal fade = fade_->value();
  const qreal lift = bobOffset();
  auto draw = [&](const QString& picture, qreal opacity) {
    const QImage image = BrandPicture::render(picture, size_, dpr);
    painter.setOpacity(opacity);
    const qreal w = image.width() / dpr;
    // Centred because the widget's width is fixed from the first pose and a later picture may have
    // another aspect; a positive lift moves it up.
    painter.drawImage(QRectF((width() - w) / 2, -lift, w, size_), image);
  };
  // The weights add up to 1: at fade 0.25 the old picture has 0.75 and the new one 0.25.
  if (!previousPicture_.isEmpty() && fade < 1) draw(previousPicture_, 1 - fade);
  draw(pose_.picture(), fade);
}

}  // namespace vemba
#include "moc_vemba_mascot.cpp"
