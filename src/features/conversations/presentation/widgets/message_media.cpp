/*
 * Draws a link as a rounded, clickable chip whose width follows its label up to a fixed limit. The
 * constructor derives the label from the address once, and both the size hint and the painting use
 * it. A click passes the fully encoded address to openMessageLink.
 */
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
  // Left inset, icon, gap, label and right inset: a label of 100 gives 148, while one of 200 would
  // give 248 and is held at 220.
  return QSize(std::min(kMaxWidth, 12 + 16 + 6 + metrics.horizontalAdvance(label_) + 14), 32);
}

void LinkChip::paintEvent(QPaintEvent*) {
  const AppPalette& palette = AppPalette::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel inwards, so the one-pixel outline falls on whole pixels and is not cut at the
  // edge.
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
  // The text starts after 12 + 16 + 6 = 34. At the full 220 it has 172 pixels, and a longer label
  // is elided.
  const QRectF textBox(34, 0, width() - 34 - 14, height());
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(label_, Qt::ElideRight, static_cast<int>(textBox.width())));
}

}  // namespace vemba
#include "moc_message_media.cpp"
