#include "core/widgets/row_card.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/widgets/color_fade.h"
#include "core/widgets/design_shim.h"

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
    painter.fillRect(rect(), ColorFade::fade(shim::paletteOf(this).hairline, 0.6));
  }
};

}  // namespace

QMargins RowCard::shadowRoom() {
  const QMargins light = shim::shadowRoom(shim::lightPalette().cardShadow);
  const QMargins dark = shim::shadowRoom(shim::darkPalette().cardShadow);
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
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& p = shim::paletteOf(this);
  const QRectF card = cardRect();
  shim::paintShadows(painter, card, radius_, p.cardShadow);
  painter.setPen(QPen(p.hairline, 1));
  painter.setBrush(p.card);
  painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

}  // namespace vemba
