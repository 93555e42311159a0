#include "core/widgets/row_card.h"

#include <QCache>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/ui/virtual_column.h"
#include "core/widgets/brand_picture.h"
#include "core/widgets/color_fade.h"
#include "core/widgets/shadow_halo.h"
#include "core/widgets/widget_paint.h"

namespace vemba {
namespace {

constexpr int kCachedCardHeight = 2048;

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

RowCard::RowCard(QList<QWidget*> rows, qreal cornerRadius, QMargins padding, bool dividers, QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)), radius_(cornerRadius), dividers_(dividers) {
  setAttribute(Qt::WA_TranslucentBackground);
  // As tall as its rows need at the width it gets: a height capped at the one-line hint would cut wrapped
  // text off at its first line.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(padding);
  column->setSpacing(0);
  for (qsizetype i = 0; i < rows_.size(); ++i) {
    if (i > 0 && dividers_) column->addWidget(new RowDivider(this));
    column->addWidget(rows_[i]);
  }
  ShadowHalo::attach(this, radius_, &AppPalette::cardShadow);
}

QRectF RowCard::cardRect() const { return QRectF(rect()); }

void RowCard::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const auto& p = AppPalette::of(this);
  const QRectF card = cardRect();
  const qreal radius = radius_;
  // A card of thousands of rows is far taller than any picture worth keeping: only the part shown is drawn.
  if (height() > kCachedCardHeight) {
    painter.setClipRect(event->rect());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.hairline, 1));
    painter.setBrush(p.card);
    const QRectF shown = QRectF(event->rect()).adjusted(0, -2 * radius, 0, 2 * radius).intersected(card);
    QPainterPath path;
    path.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // The sides between the corners are straight: only the shown stretch of the outline is drawn.
    QPainterPath clip;
    clip.addRect(shown);
    painter.drawPath(path.intersected(clip));
    return;
  }
  drawCachedSurface(painter, QStringLiteral("row-card|%1|%2|%3").arg(radius).arg(p.card.rgba()).arg(p.hairline.rgba()),
                    size(), [&](QPainter& d) {
                      d.setPen(QPen(p.hairline, 1));
                      d.setBrush(p.card);
                      d.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
                    });
}

RowCard* virtualRowCard(VirtualColumn* rows, qreal cornerRadius, QWidget* parent) {
  rows->setSpacing(1);
  rows->setDivider([](const QWidget* w) { return ColorFade::fade(AppPalette::of(w).hairline, 0.6); });
  return new RowCard({rows}, cornerRadius, QMargins(), false, parent);
}

}  // namespace vemba
#include "moc_row_card.cpp"
