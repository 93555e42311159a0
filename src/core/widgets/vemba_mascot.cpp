#include "core/widgets/vemba_mascot.h"

#include <QPainter>

#include <cmath>

#include "core/widgets/brand_picture.h"
#include "core/widgets/frame_ticker.h"

namespace vemba {
namespace {

// The standard ease-in-out, cubic Bézier (0.42, 0, 0.58, 1), solved for x by bisection.
qreal easeInOut(qreal t) {
  auto bez = [](qreal a, qreal b, qreal s) { return 3 * a * s * (1 - s) * (1 - s) + 3 * b * s * s * (1 - s) + s * s * s; };
  qreal lo = 0, hi = 1;
  for (int i = 0; i < 30; ++i) {
    const qreal mid = (lo + hi) / 2;
    (bez(0.42, 0.58, mid) < t ? lo : hi) = mid;
  }
  return bez(0, 1, (lo + hi) / 2);
}

}  // namespace

VembaMascot::VembaMascot(VembaPose pose, qreal size, bool bob, QWidget* parent)
    : QWidget(parent), pose_(pose), size_(size), bob_(bob),
      fadeTicker_(new FrameTicker([this](qint64 ms) {
        fade_ = qMin<qreal>(1, qreal(ms) / kFadeMs);
        if (fade_ >= 1) {
          fadeTicker_->stop();
          previousPicture_.clear();
        }
        update();
      }, this)),
      bobTicker_(new FrameTicker([this](qint64 ms) {
        const qint64 at = (bobResumeMs_ + ms) % (2 * kBobLegMs);
        const qreal t = at < kBobLegMs ? qreal(at) / kBobLegMs : qreal(2 * kBobLegMs - at) / kBobLegMs;
        bobOffset_ = easeInOut(t) * kBobRise;
        update();
      }, this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(sizeHint());
}

QSize VembaMascot::sizeHint() const {
  return QSize(qCeil(size_ * BrandPicture::aspect(pose_.picture())), qCeil(size_));
}

void VembaMascot::setPose(VembaPose pose) {
  if (pose == pose_) return;
  const QString before = pose_.picture();
  pose_ = pose;
  if (before == pose_.picture()) return;  // same picture: nothing to fade
  previousPicture_ = before;
  fade_ = 0;
  fadeTicker_->stop();
  fadeTicker_->start();
  update();
}

void VembaMascot::setBob(bool bob) {
  if (bob == bob_) return;
  bob_ = bob;
  if (!bob_) {
    // Stop where it is and remember the place in the cycle.
    bobResumeMs_ = (bobResumeMs_ + bobTicker_->elapsedMs()) % (2 * kBobLegMs);
    bobTicker_->stop();
  } else if (isVisible()) {
    bobTicker_->start();
  }
}

bool VembaMascot::isBobbing() const { return bobTicker_->isActive(); }
bool VembaMascot::isCrossFading() const { return fadeTicker_->isActive(); }

void VembaMascot::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (bob_) bobTicker_->start();
}

void VembaMascot::hideEvent(QHideEvent* event) {
  if (bobTicker_->isActive()) {
    bobResumeMs_ = (bobResumeMs_ + bobTicker_->elapsedMs()) % (2 * kBobLegMs);
    bobTicker_->stop();
  }
  QWidget::hideEvent(event);
}

void VembaMascot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const qreal dpr = BrandPicture::deviceScale(painter);
  auto draw = [&](const QString& picture, qreal opacity) {
    const QImage image = BrandPicture::render(picture, size_, dpr);
    painter.setOpacity(opacity);
    const qreal w = image.width() / dpr;
    painter.drawImage(QRectF((width() - w) / 2, -bobOffset_, w, size_), image);
  };
  if (!previousPicture_.isEmpty() && fade_ < 1) draw(previousPicture_, 1 - fade_);
  draw(pose_.picture(), fade_);
}

}  // namespace vemba
