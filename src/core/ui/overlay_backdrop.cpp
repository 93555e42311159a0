/*
 * Gives an overlay entry a blurred picture of the page to paint under its surfaces. Painting finds
 * the layer, captures the host when there is no image for its present size, and draws the small
 * image scaled up inside the given shape. A page change reported by the layer only drops the image
 * and asks for a repaint, so the costly capture waits until the entry is really painted.
 */
#include "core/ui/overlay_backdrop.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "core/design/blur.h"
#include "core/ui/overlay_layer.h"

namespace vemba {

OverlayBackdrop::OverlayBackdrop(OverlayEntry* entry, qreal sigma) : QObject(entry), entry_(entry), sigma_(sigma) {}

// Sigma 24 gives 6 and sigma 3 rounds down to 0, which is raised to 1; from sigma 32 on the factor
// stays at 8.
int OverlayBackdrop::downscaleFor(qreal sigma) { return std::clamp(static_cast<int>(sigma / 4), 1, 8); }

QImage OverlayBackdrop::capturePage(const QWidget* host, qreal sigma, int downscale) {
  if (!host || host->width() <= 0 || host->height() <= 0) return {};
  const qreal scale = 1.0 / downscale;
  const qreal small = sigma * scale;
  // Three sigmas hold nearly all of a Gaussian's weight. Sigma 24 at a downscale of 6 blurs with 4
  // in the small image and needs 12 pixels of padding on each side.
  const int pad = static_cast<int>(std::ceil(small * 3));
  const QSize size(std::max(1, static_cast<int>(std::ceil(host->width() * scale))),
                   std::max(1, static_cast<int>(std::ceil(host->height() * scale))));
  QImage page(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so the whole image gets a colour before anything is
  // rendered over it.
  page.fill(host->palette().window().color());
  {
    QPainter p(&page);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    auto* self = const_cast<QWidget*>(host);
    // Only the host's own painting, without DrawChildren, because the overlay entries are children
    // of the host too.
    self->render(&p, QPoint(), QRegion(host->rect()), QWidget::DrawWindowBackground);
    // Children in stacking order; the overlay entries are what the capture is for, so they stay out.
    for (QObject* child : host->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (!w || w->isWindow() || !w->isVisible() || qobject_cast<OverlayEntry*>(w)) continue;
      p.save();
      p.translate(w->pos());
      w->render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
      p.restore();
    }
  }
  // Room for the blur with the edge pixels stretched into it.
  QImage padded(size + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
  {
    QPainter p(&padded);
    // The padded image is uninitialised, and Source replaces its pixels where the default mode
    // would blend with them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const int w = size.width();
    const int h = size.height();
    p.drawImage(QRect(pad, pad, w, h), page);
    if (pad > 0) {
      p.drawImage(QRect(pad, 0, w, pad), page, QRect(0, 0, w, 1));
      p.drawImage(QRect(pad, pad + h, w, pad), page, QRect(0, h - 1, w, 1));
      p.drawImage(QRect(0, pad, pad, h), page, QRect(0, 0, 1, h));
      p.drawImage(QRect(pad + w, pad, pad, h), page, QRect(w - 1, 0, 1, h));
      p.fillRect(QRect(0, 0, pad, pad), QColor::fromRgba(page.pixel(0, 0)));
      p.fillRect(QRect(pad + w, 0, pad, pad), QColor::fromRgba(page.pixel(w - 1, 0)));
      p.fillRect(QRect(0, pad + h, pad, pad), QColor::fromRgba(page.pixel(0, h - 1)));
      p.fillRect(QRect(pad + w, pad + h, pad, pad), QColor::fromRgba(page.pixel(w - 1, h - 1)));
    }
  }
  blurImage(padded, small);
  return padded.copy(QRect(pad, pad, size.width(), size.height()));
}

// Looked up on painting and not in the constructor, because an entry may create its backdrop
// before it is inserted into a layer. It tries again on each paint until a layer is found, then
// connects once.
void OverlayBackdrop::attach() {
  if (layer_) return;
  layer_ = OverlayLayer::of(entry_);
  if (layer_) connect(layer_, &OverlayLayer::pageChanged, this, &OverlayBackdrop::invalidate);
}

void OverlayBackdrop::invalidate() {
  // With no image the next paint captures anyway, so several page changes in a row cost one
  // repaint request.
  if (image_.isNull()) return;
  image_ = QImage();
  entry_->update();
}

void OverlayBackdrop::paint(QPainter& painter, const QPainterPath& shape) {
  attach();
  // The offset used for drawing below is right only when the entry is a direct child of the host.
  if (!layer_ || layer_->host() != entry_->parentWidget()) return;
  QWidget* host = layer_->host();
  if (image_.isNull() || capturedSize_ != host->size()) {
    image_ = capturePage(host, sigma_, downscaleFor(sigma_));
    capturedSize_ = host->size();
    ++captures_;
  }
  if (image_.isNull()) return;
  painter.save();
  painter.setClipPath(shape, Qt::IntersectClip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Shifts the page back by the entry's position so that it lines up with what lies behind: an
  // entry at y = 100 draws the image from y = -100.
  painter.drawImage(QRectF(QPointF(-entry_->pos()), QSizeF(host->size())), image_);
  painter.restore();
}

}  // namespace vemba
#include "moc_overlay_backdrop.cpp"
