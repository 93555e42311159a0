#include "core/widgets/glass_box.h"

#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/glass.h"
#include "core/design/shadow_painter.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

GlassBox::GlassBox(QWidget* child, qreal cornerRadius, std::optional<QMargins> padding, qreal blur,
                   std::optional<ShadowList> shadows, QWidget* parent)
    : QWidget(parent), child_(child), radius_(cornerRadius), blur_(blur), shadows_(std::move(shadows)) {
  setAttribute(Qt::WA_TranslucentBackground);
  if (shadows_) room_ = shadowMargins(*shadows_);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(room_ + padding.value_or(QMargins()));
  box->setSpacing(0);
  if (child_) box->addWidget(child_);
}

QRectF GlassBox::surfaceRect() const { return QRectF(rect()).marginsRemoved(room_.toMarginsF()); }

void GlassBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& p = AppPalette::of(this);
  const QRectF surface = surfaceRect();
  const QString key = QStringLiteral("glass-box|%1|%2|%3|%4|%5")
                          .arg(radius_).arg(p.glass.rgba()).arg(p.hairline.rgba())
                          .arg(surface.left()).arg(shadows_ && !shadows_->isEmpty() ? shadows_->first().color.rgba() : 0u);
  drawCachedSurface(painter, key, size(), [&](QPainter& d) {
    if (shadows_) paintShadows(d, surface, radius_, *shadows_);
    paintGlass(d, surface, radius_, p);
  });
}

}  // namespace vemba
