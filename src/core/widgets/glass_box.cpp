/*
 * Wraps a child in a padded box and paints the glass surface behind it. Colours are looked up from
 * the palette at each paint, and the drawing goes through a surface cache. A shadow halo is
 * attached only when a shadow list is passed.
 */
#include "core/widgets/glass_box.h"

#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/glass.h"
#include "core/widgets/shadow_halo.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

GlassBox::GlassBox(QWidget* child, qreal cornerRadius, std::optional<QMargins> padding, qreal blur,
                   ShadowList AppPalette::*shadows, QWidget* parent)
    : QWidget(parent), child_(child), radius_(cornerRadius), blur_(blur) {
  setAttribute(Qt::WA_TranslucentBackground);
  if (shadows) ShadowHalo::attach(this, radius_, shadows);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(padding.value_or(QMargins()));
  box->setSpacing(0);
  if (child_) box->addWidget(child_);
}

QRectF GlassBox::surfaceRect() const { return QRectF(rect()); }

void GlassBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& p = AppPalette::of(this);
  const QRectF surface = surfaceRect();
  // The key carries the radius and both colours, so a palette change asks for a new surface; the
  // size is passed separately.
  const QString key = QStringLiteral("glass-box|%1|%2|%3").arg(radius_).arg(p.glass.rgba()).arg(p.hairline.rgba());
  drawCachedSurface(painter, key, size(), [&](QPainter& d) { paintGlass(d, surface, radius_, p); });
}

}  // namespace vemba
#include "moc_glass_box.cpp"
