#include "core/widgets/row_card.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/widgets/brand_picture.h"
#include "core/widgets/color_fade.h"
#include "core/design/app_palette.h"
#include "core/design/shadow_painter.h"
#include "core/widgets/widget_paint.h"

namespace vemba {
namespace {

// Paints the faint line between two rows.
class RowDivider : public QWidget {
public:
  explicit RowDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setAttribute(Qt::WA_TranslucentBackground);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), ColorFade::fade(AppPalette::of(this).hairline, 0.6));
  }
};

}  // namespace

QMargins RowCard::shadowRoom() {
  const QMargins light = shadowMargins(AppPalette::light().cardShadow);
  const QMargins dark = shadowMargins(AppPalette::dark().cardShadow);
  return QMargins(qMax(light.left(), dark.left()), qMax(light.top(), dark.top()), qMax(light.right(), dark.right()),
                  qMax(light.bottom(), dark.bottom()));
}

RowCard::RowCard(QList<QWidget*> rows, qreal cornerRadius, QMargins padding, bool dividers, QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)), radius_(cornerRadius), dividers_(dividers) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(shadowRoom() + padding);
  column->setSpacing(0);
  for (qsizetype i = 0; i < rows_.size(); ++i) {
    if (i > 0 && dividers_) column->addWidget(new RowDivider(this));
    column->addWidget(rows_[i]);
  }
}

QRectF RowCard::cardRect() const { return QRectF(rect()).marginsRemoved(shadowRoom().toMarginsF()); }

void RowCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto& p = AppPalette::of(this);
  const qreal scale = BrandPicture::deviceScale(painter);
  // Cards of a list share their size, so the decoration (shadow, fill, hairline) is drawn once
  // per size and theme and then copied pixel for pixel.
  static QCache<QString, QImage> cache(48 * 1024);  // cost in KiB
  const QString key = QStringLiteral("%1x%2|%3|%4|%5|%6")
                          .arg(width()).arg(height()).arg(radius_).arg(scale)
                          .arg(p.card.rgba()).arg(p.cardShadow.isEmpty() ? 0u : p.cardShadow.first().color.rgba());
  QImage image;
  if (QImage* hit = cache.object(key)) {
    image = *hit;
  } else {
    auto* decoration = new QImage(QSize(qCeil(width() * scale), qCeil(height() * scale)), QImage::Format_ARGB32_Premultiplied);
    decoration->setDevicePixelRatio(scale);
    decoration->fill(Qt::transparent);
    QPainter d(decoration);
    d.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    paintShadows(d, card, radius_, p.cardShadow);
    d.setPen(QPen(p.hairline, 1));
    d.setBrush(p.card);
    d.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    d.end();
    image = *decoration;
    cache.insert(key, decoration, int(decoration->sizeInBytes() / 1024) + 1);
  }
  painter.drawImage(QPointF(0, 0), image);
}

}  // namespace vemba
