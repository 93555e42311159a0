/*
 * Breaks text into lines once, at construction, and draws the stored strings later. The
 * constructor wraps with QTextLayout and fills two parallel lists, the line strings and their
 * widths, from which it derives the size. Painting reads those lists by the same index and never
 * wraps again, taking font and line height from the same stored style.
 */
#include "core/design/text_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vemba {

TextPainter::TextPainter(QString text, TextStyle style, qreal width, int maxLines, Qt::Alignment alignment)
    : style_(std::move(style)), width_(std::max<qreal>(1, width)), alignment_(alignment) {
  const QFont font = style_.font();
  const QFontMetricsF metrics(font);
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width_);
    // With maxLines 2 this is taken once one line is stored; 0 skips it, so the text wraps to its
    // end.
    if (maxLines > 0 && lines_.size() == maxLines - 1) {
      // The last allowed line takes the rest of the text, cut to the width with an ellipsis.
      const QString rest = text.mid(line.textStart()).simplified();
      const QString cut = metrics.elidedText(rest, Qt::ElideRight, width_);
      // Compared with the simplified rest, so collapsed whitespace alone does not count as elided.
      elided_ = cut != rest;
      lines_.append(cut);
      lineWidths_.append(metrics.horizontalAdvance(cut));
      break;
    }
    lines_.append(text.mid(line.textStart(), line.textLength()).trimmed());
    lineWidths_.append(std::min(width_, line.naturalTextWidth()));
  }
  layout.endLayout();
  const qreal lineHeight = style_.lineHeight();
  qreal widest = 0;
  for (qreal w : lineWidths_) widest = std::max(widest, w);
  size_ = QSizeF(std::ceil(widest), lineHeight * lines_.size());
}

void TextPainter::paint(QPainter& painter, const QPointF& origin, const QColor& color) const {
  const QFont font = style_.font();
  const QFontMetricsF metrics(font);
  const qreal lineHeight = style_.lineHeight();
  // Centre the glyphs' box in each line box, as line heights do.
  const qreal lead = (lineHeight - (metrics.ascent() + metrics.descent())) / 2;
  painter.save();
  painter.setFont(font);
  painter.setPen(color.isValid() ? color : style_.color);
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    // Alignment works against the full width given, not the possibly narrower size().
    qreal x = origin.x();
    if (alignment_ & Qt::AlignHCenter)
      x += (width_ - lineWidths_[i]) / 2;
    else if (alignment_ & Qt::AlignRight)
      x += width_ - lineWidths_[i];
    // With line height 20, ascent 14 and descent 4, lead is 1 and the second baseline lies 35
    // below the origin.
    const qreal baseline = origin.y() + i * lineHeight + lead + metrics.ascent();
    painter.drawText(QPointF(x, baseline), lines_[i]);
  }
  painter.restore();
}

qreal TextPainter::naturalWidth(const QString& text, const TextStyle& style) {
  return QFontMetricsF(style.font()).horizontalAdvance(text);
}

}  // namespace vemba
