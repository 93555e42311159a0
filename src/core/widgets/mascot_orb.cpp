#include "core/widgets/mascot_orb.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <future>
#include <map>
#include <optional>

#include "core/design/app_palette.h"
#include "core/design/kept_pictures.h"
#include "core/widgets/brand_picture.h"
#include "core/widgets/color_fade.h"

namespace vemba {
namespace {

const QString kCutout = QStringLiteral(":/brand/mascot_cutout.svg");

// The tinted disc, filling `box`.
void paintDisc(QPainter& painter, const QRectF& box, const QColor& c) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(ColorFade::fade(c, 0.2), 1));
  painter.setBrush(ColorFade::fade(c, 0.2));
  painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
  painter.restore();
}

class OrbDisc : public QWidget {
public:
  OrbDisc(MascotOrb* orb) : QWidget(orb), orb_(orb) {
    setObjectName(QStringLiteral("mascot-orb-disc"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    // The palette is read even when the whole orb stands in: a theme blend repaints what has read it.
    const QColor c = MascotOrb::colorFor(orb_->state(), AppPalette::of(this));
    if (orb_->showsWhole()) return;
    QPainter painter(this);
    paintDisc(painter, rect(), c);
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

// The mascot cut-out in the middle of `area`, over its lifted shadow scaled to the orb.
void paintCutout(QPainter& painter, QSizeF area, qreal size, const QImage& picture, const Shadow* shadow,
                 const BoxShadow* lifted) {
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const qreal dpr = picture.devicePixelRatio();
  const QSizeF pictureSize(picture.width() / dpr, picture.height() / dpr);
  const QPointF topLeft((area.width() - pictureSize.width()) / 2, (area.height() - pictureSize.height()) / 2);
  if (shadow && lifted) {
    const qreal padLogical = shadow->second / dpr;
    const qreal k = MascotOrb::shadowScale(size);
    painter.drawImage(
        QRectF(topLeft + lifted->offset * k - QPointF(padLogical, padLogical), shadow->first.deviceIndependentSize()),
        shadow->first);
  }
  painter.drawImage(QRectF(topLeft, pictureSize), picture);
  painter.restore();
}

// The glow behind the orb `orb` of side `s`, low in its square.
void paintGlow(QPainter& painter, const QRectF& orb, qreal s, const QImage& glow) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSizeF glowSize = glow.deviceIndependentSize();
  const QPointF glowCentre(orb.center().x(), orb.bottom() - 0.05 * s - 0.21 * s);
  painter.drawImage(QRectF(glowCentre - QPointF(glowSize.width() / 2, glowSize.height() / 2), glowSize), glow);
  painter.restore();
}

// The mascot cut-out over the disc, with the lifted shadow scaled to the orb.
class OrbCutout : public QWidget {
public:
  OrbCutout(qreal size, MascotOrb* orb) : QWidget(orb), size_(size), orb_(orb) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const auto& lifted = AppPalette::of(this).liftedShadow;  // read first, as the disc's
    if (orb_->showsWhole()) return;
    QPainter painter(this);
    const qreal dpr = BrandPicture::deviceScale(painter);
    const qreal side = 0.92 * size_;
    const QImage picture = BrandPicture::render(kCutout, side, dpr);
    const Shadow* shadow = nullptr;
    if (!lifted.isEmpty()) {
      const QString key = shadowKey(side, lifted.first().color, dpr);
      Shadow* hit = shadows().object(key);
      if (!hit) {
        hit = new Shadow(drawShadow(picture, lifted.first(), size_, dpr));
        shadows().insert(key, hit);
      }
      shadow = hit;
    }
    paintCutout(painter, size(), size_, picture, shadow, lifted.isEmpty() ? nullptr : &lifted.first());
  }

private:
  qreal size_;
  MascotOrb* orb_;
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
  QImage whole;  // all of the orb as its first paint shows it, at the device's pixels
};

// The orb's widget (its glow's room round it) and where its disc stands in it.
QSize orbWidgetSize(qreal size) {
  return QSize(qCeil(size) + 2 * MascotOrb::glowRoomFor(size), qCeil(size) + 2 * MascotOrb::glowRoomFor(size));
}
QRectF orbSquare(QSize widget, qreal size) {
  return QRectF((widget.width() - size) / 2, (widget.height() - size) / 2, size, size);
}

// All the layers painted into one picture: drawn 1:1 on screen, the first paint blends no transformed
// image and no large shape (either hands its rows to Qt's painting threads, started for it).
QImage drawWhole(const OrbPictures& pictures) {
  const OrbLook& look = pictures.look;
  const QSize widget = orbWidgetSize(look.size);
  QImage whole(widget * look.dpr, QImage::Format_ARGB32_Premultiplied);
  whole.setDevicePixelRatio(look.dpr);
  whole.fill(Qt::transparent);
  QPainter painter(&whole);
  const QRectF orb = orbSquare(widget, look.size);
  paintGlow(painter, orb, look.size, pictures.glow);
  paintDisc(painter, orb.toAlignedRect(), look.glow);
  paintCutout(painter, widget, look.size, pictures.cutout, pictures.shadow ? &*pictures.shadow : nullptr,
              look.shadow ? &*look.shadow : nullptr);
  painter.end();
  return whole;
}

// Pure work on images, safe on any thread: the cut-out drawn with a renderer of its own; each picture
// drawn by an earlier run is read back instead (the shadow's room round it kept as its offset).
OrbPictures drawOrbPictures(OrbLook look) {
  OrbPictures out;
  const auto kept = [key = look.key()](const char* what, const auto& draw) {
    return KeptPictures::findOrDraw(QStringLiteral("orb-%1|").arg(QLatin1String(what)) + key, draw);
  };
  out.cutout = kept("cutout", [&] { return BrandPicture::renderApart(kCutout, 0.92 * look.size, look.dpr); });
  if (look.shadow) {
    const QImage shadow = kept("shadow", [&] {
      Shadow drawn = drawShadow(out.cutout, *look.shadow, look.size, look.dpr);
      drawn.first.setOffset(QPoint(drawn.second, drawn.second));
      return drawn.first;
    });
    out.shadow = Shadow(shadow, shadow.offset().x());
  }
  out.glow = kept("glow", [&] { return drawGlow(look.size, look.glow, look.dpr); });
  out.look = look;
  out.whole = kept("whole", [&] { return drawWhole(out); });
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
  if (pictures.whole.size() == size() * dpr) {
    whole_ = pictures.whole;
    wholeLook_ = now.key();
  }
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

int MascotOrb::glowRoomFor(qreal size) {
  // Enough room below and beside the orb for the glow to fade out rather than be cut off.
  return qCeil(qMax<qreal>(0, 2 * glowSigma(size) - 0.05 * size));
}

QSize MascotOrb::sizeHint() const { return orbWidgetSize(size_); }

QRectF MascotOrb::orbRect() const { return orbSquare(size(), size_); }

void MascotOrb::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  disc_->setGeometry(orbRect().toAlignedRect());
  // The cut-out's shadow falls below the orb, so its layer spans the whole widget.
  cutout_->setGeometry(rect());
  cutout_->raise();
}

void MascotOrb::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const qreal dpr = BrandPicture::deviceScale(painter);
  const AppPalette& palette = AppPalette::of(this);
  takePrepared(dpr, palette);
  // The whole orb drawn for the first paint stands until the orb looks otherwise (a state, a palette, a
  // scale): its layers then paint themselves.
  if (!whole_.isNull()) {
    if (whole_.devicePixelRatio() == dpr && lookOf(size_, dpr, state_, palette).key() == wholeLook_) {
      painter.drawImage(QPointF(0, 0), whole_);
      return;
    }
    whole_ = QImage();
    disc_->update();
    cutout_->update();
  }
  paintGlow(painter, orbRect(), size_, blurredGlow(size_, colorFor(state_, palette), dpr));
}

}  // namespace vemba
#include "moc_mascot_orb.cpp"
