/*
 * Lays a pulsing dot and a fixed text in a row, with a rounded box painted behind them. The
 * children paint after their parent and so land on top of the box, and the layout margins are its
 * padding.
 */
#include "core/widgets/live_badge.h"

#include <QHBoxLayout>
#include <QPainter>

#include "core/design/app_palette.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/pulsing_dot.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

LiveBadge::LiveBadge(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 2, 8, 2);
  row->setSpacing(4);
  row->addWidget(new PulsingDot(role(&AppPalette::clay), 4, Duration(0), Duration(1300), this), 0, Qt::AlignVCenter);
  row->addWidget(new PaletteText(QStringLiteral("LIVE"), {dmSans(9, 600, 1.6), role(&AppPalette::clay)}, this), 0,
                 Qt::AlignVCenter);
}

void LiveBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& p = AppPalette::of(this);
  // The half-pixel inset keeps the one-pixel outline wholly inside the widget, its centre line on
  // pixel centres.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(p.hairline, 1));
  painter.setBrush(p.card);
  // A radius of half the height makes the ends full semicircles.
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

}  // namespace vemba
#include "moc_live_badge.cpp"
