#include "core/widgets/mascot_orb.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "core/design/app_palette.h"
#include "core/widgets/brand_picture.h"
#include "core/widgets/color_fade.h"

namespace vemba {
namespace {

const QString kCutout = QStringLiteral(":/brand/mascot_cutout.svg");

class OrbDisc : public QWidget {
public:
  OrbDisc(MascotOrb* orb) : QWidget(orb), orb_(orb) {
    setObjectName(QStringLiteral("mascot-orb-disc"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor c = MascotOrb::colorFor(orb_->state(), AppPalette::of(this));
    painter.setPen(QPen(ColorFade::fade(c, 0.2), 1));
    painter.setBrush(ColorFade::fade(c, 0.2));
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }

private:
  MascotOrb* orb_;
};

// The mascot cut-out over the disc, with the lifted shadow scaled to the orb.
class OrbCutout : public QWidget {
public:
  OrbCutout(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal dpr = BrandPicture::deviceScale(painter);
    const qreal side = 0.92 * size_;
    const QImage picture = BrandPicture::render(kCutout, side, dpr);
    const QSizeF pictureSize(picture.width() / dpr, picture.height() / dpr);
    const QPointF topLeft((width() - pictureSize.width()) / 2, (height() - pictureSize.height()) / 2);
    const auto& shadows = AppPalette::of(this).liftedShadow;
    if (!shadows.isEmpty()) {
      const qreal k = MascotOrb::shadowScale(size_);
      const BoxShadow& first = shadows.first();
      const qreal blur = first.blurRadius * k;
      const qreal sigma = blur > 0 ? 0.57735 * blur + 0.5 : 0;
      const QString key = QStringLiteral("%1|%2|%3").arg(side).arg(first.color.rgba()).arg(dpr);
      static QCache<QString, QPair<QImage, int>> cache(16);
      auto* hit = cache.object(key);
      if (!hit) {
        int pad = 0;
        QImage shadow = BrandPicture::blurredSilhouette(picture, first.color, sigma * dpr, &pad);
        hit = new QPair<QImage, int>(shadow, pad);
        cache.insert(key, hit);
      }
      const qreal padLogical = hit->second / dpr;
      painter.drawImage(
          QRectF(topLeft + first.offset * k - QPointF(padLogical, padLogical), hit->first.deviceIndependentSize()),
          hit->first);
    }
    painter.drawImage(QRectF(topLeft, pictureSize), picture);
  }

private:
  qreal size_;
};

QImage blurredGlow(qreal s, const QColor& color, qreal dpr) {
  static QCache<QString, QImage> cache(16);
  const QString key = QStringLiteral("%1|%2|%3").arg(s).arg(color.rgba()).arg(dpr);
  if (QImage* hit = cache.object(key)) return *hit;
  const QSizeF glow(0.64 * s, 0.42 * s);
  QImage shape(QSize(qCeil(glow.width() * dpr), qCeil(glow.height() * dpr)), QImage::Format_ARGB32_Premultiplied);
  shape.fill(Qt::transparent);
  {
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const qreal r = qMin(s, glow.height() / 2) * dpr;
    p.drawRoundedRect(QRectF(QPointF(0, 0), shape.size()), r, r);
  }
  shape.setDevicePixelRatio(dpr);
  int pad = 0;
  QImage out =
      BrandPicture::blurredSilhouette(shape, ColorFade::fade(color, 0.55), MascotOrb::glowSigma(s) * dpr, &pad);
  cache.insert(key, new QImage(out));
  return out;
}

}  // namespace

MascotOrb::MascotOrb(MascotState state, qreal size, QWidget* parent)
    : QWidget(parent), state_(state), size_(size), disc_(new OrbDisc(this)), cutout_(new OrbCutout(size, this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(QStringLiteral("Vemba"));
  setFixedSize(sizeHint());
}

QColor MascotOrb::colorFor(MascotState state, const AppPalette& p) {
  switch (state) {
    case MascotState::idle:
    case MascotState::done: return p.green;
    case MascotState::listening:
    case MascotState::needsYou: return p.clay;
    case MascotState::searching: return p.blue;
    case MascotState::thinking: return p.lilac;
  }
  return p.green;
}

void MascotOrb::setState(MascotState state) {
  if (state == state_) return;
  state_ = state;
  update();
  disc_->update();
}

int MascotOrb::glowRoom() const {
  // Enough room below and beside the orb for the glow to fade out rather than be cut off.
  return qCeil(qMax<qreal>(0, 2 * glowSigma(size_) - 0.05 * size_));
}

QSize MascotOrb::sizeHint() const {
  const int side = qCeil(size_) + 2 * glowRoom();
  return QSize(side, side);
}

QRectF MascotOrb::orbRect() const { return QRectF((width() - size_) / 2, (height() - size_) / 2, size_, size_); }

void MascotOrb::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  disc_->setGeometry(orbRect().toAlignedRect());
  // The cut-out's shadow falls below the orb, so its layer spans the whole widget.
  cutout_->setGeometry(rect());
  cutout_->raise();
}

void MascotOrb::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const qreal dpr = BrandPicture::deviceScale(painter);
  const QRectF orb = orbRect();
  const qreal s = size_;
  const QColor c = colorFor(state_, AppPalette::of(this));

  // Glow: behind everything, low in the square.
  const QImage glow = blurredGlow(s, c, dpr);
  const QSizeF glowSize = glow.deviceIndependentSize();
  const QPointF glowCentre(orb.center().x(), orb.bottom() - 0.05 * s - 0.21 * s);
  painter.drawImage(QRectF(glowCentre - QPointF(glowSize.width() / 2, glowSize.height() / 2), glowSize), glow);
}

}  // namespace vemba
