#include "features/conversations/presentation/widgets/message_media.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/widgets/color_fade.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/domain/conversation_labels.h"
#include "features/markdown/presentation/message_links.h"

namespace vemba {

// ---- MediaTiles

MediaTiles::MediaTiles(QList<MediaRef> media, int tile, QWidget* parent)
    : QWidget(parent), media_(std::move(media)), tile_(tile) {
  QStringList names;
  for (const MediaRef& m : media_) names.append(m.name);
  setToolTip(names.join(QStringLiteral(", ")));
}

void MediaTiles::setDimmed(bool dimmed) {
  dimmed_ = dimmed;
  update();
}

QSize MediaTiles::sizeHint() const {
  const int n = static_cast<int>(media_.size());
  return QSize(n * tile_ + std::max(0, n - 1) * 6, tile_);
}

void MediaTiles::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (dimmed_) painter.setOpacity(0.7);
  int x = 0;
  for (const MediaRef& m : media_) {
    const QRectF tile(x, 0, tile_, tile_);
    QPainterPath path;
    path.addRoundedRect(tile, 14, 14);
    painter.fillPath(path, palette.sunken);
    const bool picture = m.mime.startsWith(QStringLiteral("image/"));
    drawIcon(painter, QRectF(tile.center().x() - 14, tile.top() + tile_ * 0.22, 28, 28),
             picture ? QStringLiteral("image") : QStringLiteral("description"), palette.muted);
    painter.setPen(palette.muted);
    painter.setFont(dmSans(11));
    const QString name = QFontMetrics(painter.font()).elidedText(m.name, Qt::ElideMiddle, tile_ - 12);
    painter.drawText(QRectF(tile.left() + 6, tile.bottom() - 28, tile_ - 12, 20), Qt::AlignCenter, name);
    x += tile_ + 6;
  }
}

// ---- LinkChip

LinkChip::LinkChip(QUrl url, QWidget* parent) : QAbstractButton(parent), url_(std::move(url)), label_(linkLabel(url_)) {
  const QString full = url_.toString();
  setText(label_);
  setToolTip(full);
  setAccessibleName(full);
  setAccessibleDescription(QStringLiteral("Link"));
  setCursor(Qt::PointingHandCursor);
  connect(this, &QAbstractButton::clicked, this, [this] { openMessageLink(this, url_.toString(QUrl::FullyEncoded)); });
}

QSize LinkChip::sizeHint() const {
  const QFontMetrics metrics(dmSans(13, 500));
  return QSize(std::min(kMaxWidth, 12 + 16 + 6 + metrics.horizontalAdvance(label_) + 14), 32);
}

void LinkChip::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (underMouse()) {
    QPainterPath fill;
    fill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(fill, ColorFade::fade(palette.peach, 0.5));
  }
  painter.setPen(QPen(palette.line, 1));
  painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  drawIcon(painter, QRectF(12, (height() - 16) / 2.0, 16, 16), QStringLiteral("link"), palette.ink);
  painter.setPen(palette.ink);
  painter.setFont(dmSans(13, 500));
  const QRectF textBox(34, 0, width() - 34 - 14, height());
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(label_, Qt::ElideRight, static_cast<int>(textBox.width())));
}

}  // namespace vemba
