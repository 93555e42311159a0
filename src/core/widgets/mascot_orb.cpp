#include "core/widgets/mascot_orb.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <future>
#include <map>
#include <optional>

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

// The cut-out's lifted shadow, blurred, and the room around it (device pixels).
using Shadow = QPair<QImage, int>;

qreal shadowSigma(const BoxShadow& shadow, qreal size) {
  const qreal blur = shadow.blurRadius * MascotOrb::shadowScale(size);
  return blur > 0 ? 0.57735 * blur + 0.5 : 0;
}

QString shadowKey(qreal side, const QColor& color, qreal dpr) {
  return QStringLiteral("%1|%2|%3").arg(side).arg(color.rgba()).arg(dpr);
}

QCache<QString, Shadow>& shadows() {
  static QCache<QString, Shadow> cache(16);
  return cache;
}

Shadow drawShadow(const QImage& picture, const BoxShadow& shadow, qreal size, qreal dpr) {
  int pad = 0;
  QImage out = BrandPicture::blurredSilhouette(picture, shadow.color, shadowSigma(shadow, size) * dpr, &pad);
  return {out, pad};
}

QString glowKey(qreal s, const QColor& color, qreal dpr) {
  return QStringLiteral("%1|%2|%3").arg(s).arg(color.rgba()).arg(dpr);
}

QCache<QString, QImage>& glows() {
  static QCache<QString, QImage> cache(16);
  return cache;
}

QImage drawGlow(qreal s, const QColor& color, qreal dpr) {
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
  return BrandPicture::blurredSilhouette(shape, ColorFade::fade(color, 0.55), MascotOrb::glowSigma(s) * dpr, &pad);
}

QImage blurredGlow(qreal s, const QColor& color, qreal dpr) {
  const QString key = glowKey(s, color, dpr);
  if (QImage* hit = glows().object(key)) return *hit;
  QImage out = drawGlow(s, color, dpr);
  glows().insert(key, new QImage(out));
  return out;
}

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
    const auto& lifted = AppPalette::of(this).liftedShadow;
    if (!lifted.isEmpty()) {
      const BoxShadow& first = lifted.first();
      const QString key = shadowKey(side, first.color, dpr);
      Shadow* hit = shadows().object(key);
      if (!hit) {
        hit = new Shadow(drawShadow(picture, first, size_, dpr));
        shadows().insert(key, hit);
      }
      const qreal padLogical = hit->second / dpr;
      const qreal k = MascotOrb::shadowScale(size_);
      painter.drawImage(
          QRectF(topLeft + first.offset * k - QPointF(padLogical, padLogical), hit->first.deviceIndependentSize()),
          hit->first);
    }
    painter.drawImage(QRectF(topLeft, pictureSize), picture);
  }

private:
  qreal size_;
};

// What an orb's first paint draws besides its disc, for one scale and palette.
struct OrbLook {
  qreal size = 0;
  qreal dpr = 1;
  std::optional<BoxShadow> shadow;
  QColor glow;
  bool operator==(const OrbLook&) const = default;
  QString key() const {
    return QStringLiteral("%1|%2|%3|%4").arg(size).arg(dpr).arg(shadow ? shadow->color.rgba() : 0u).arg(glow.rgba());
  }
};

OrbLook lookOf(qreal size, qreal dpr, MascotState state, const AppPalette& palette) {
  OrbLook look;
  look.size = size;
  look.dpr = dpr;
  if (!palette.liftedShadow.isEmpty()) look.shadow = palette.liftedShadow.first();
  look.glow = MascotOrb::colorFor(state, palette);
  return look;
}

struct OrbPictures {
  OrbLook look;
  QImage cutout;
  std::optional<Shadow> shadow;
  QImage glow;
};

// Pure work on images, safe on any thread: the cut-out drawn with a renderer of its own.
OrbPictures drawOrbPictures(OrbLook look) {
  OrbPictures out;
  out.cutout = BrandPicture::renderApart(kCutout, 0.92 * look.size, look.dpr);
  if (look.shadow) out.shadow = drawShadow(out.cutout, *look.shadow, look.size, look.dpr);
  out.glow = drawGlow(look.size, look.glow, look.dpr);
  out.look = std::move(look);
  return out;
}

// Pictures being drawn, by look: orbs built together with one look share one drawing.
std::map<QString, std::shared_future<OrbPictures>>& drawing() {
  static std::map<QString, std::shared_future<OrbPictures>> pending;
  return pending;
}

}  // namespace

MascotOrb::MascotOrb(MascotState state, qreal size, QWidget* parent)
    : QWidget(parent), state_(state), size_(size), disc_(new OrbDisc(this)), cutout_(new OrbCutout(size, this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(QStringLiteral("Vemba"));
  setFixedSize(sizeHint());
  prepareFirstPaint();
}

MascotOrb::~MascotOrb() {
  if (prepared_.isEmpty()) return;
  // Not painted: its drawing is dropped (waiting for it to end, a few milliseconds at most); an orb built
  // with the same look draws its own pictures at its paint.
  auto& pending = drawing();
  if (auto it = pending.find(prepared_); it != pending.end()) pending.erase(it);
}

// The cut-out, its shadow and the glow are about a fifth of the login screen's first paint: an orb whose
// pictures are not kept yet has them drawn on another thread from here, while the screen around it is
// built and laid out, at the scale and in the palette it would paint with now.
void MascotOrb::prepareFirstPaint() {
  const OrbLook look = lookOf(size_, devicePixelRatioF(), state_, AppPalette::of(this));
  const bool kept = glows().contains(glowKey(size_, look.glow, look.dpr)) &&
                    (!look.shadow || shadows().contains(shadowKey(0.92 * size_, look.shadow->color, look.dpr)));
  if (kept) return;
  const QString key = look.key();
  auto& pending = drawing();
  if (!pending.contains(key)) pending.emplace(key, std::async(std::launch::async, drawOrbPictures, look).share());
  prepared_ = key;
}

void MascotOrb::takePrepared(qreal dpr, const AppPalette& palette) {
  if (prepared_.isEmpty()) return;
  auto& pending = drawing();
  const auto it = pending.find(prepared_);
  prepared_.clear();
  if (it == pending.end()) return;
  const OrbPictures pictures = it->second.get();
  pending.erase(it);
  // Kept only if they are what this paint would draw: the scale or the palette may have changed since.
  const OrbLook now = lookOf(size_, dpr, state_, palette);
  if (!(now == pictures.look)) return;
  const qreal side = 0.92 * size_;
  BrandPicture::keep(kCutout, side, dpr, std::nullopt, pictures.cutout);
  if (pictures.shadow) shadows().insert(shadowKey(side, now.shadow->color, dpr), new Shadow(*pictures.shadow));
  glows().insert(glowKey(size_, now.glow, dpr), new QImage(pictures.glow));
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
  const AppPalette& palette = AppPalette::of(this);
  takePrepared(dpr, palette);
  const QColor c = colorFor(state_, palette);

  // Glow: behind everything, low in the square.
  const QImage glow = blurredGlow(s, c, dpr);
  const QSizeF glowSize = glow.deviceIndependentSize();
  const QPointF glowCentre(orb.center().x(), orb.bottom() - 0.05 * s - 0.21 * s);
  painter.drawImage(QRectF(glowCentre - QPointF(glowSize.width() / 2, glowSize.height() / 2), glowSize), glow);
}

}  // namespace vemba
#include "moc_mascot_orb.cpp"
