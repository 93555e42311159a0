#pragma once

#include <QColor>
#include <QSizeF>
#include <QString>

#include "core/design/text_style.h"

class QPainter;
class QPointF;

namespace vemba {

// Lays out wrapped text in a text style, with the style's line height, at most `maxLines` lines (0: no
// limit) and an ellipsis at the end of the last line when the text does not fit.
class TextPainter {
public:
  TextPainter(QString text, TextStyle style, qreal width, int maxLines = 0, Qt::Alignment alignment = Qt::AlignLeft);

  // The laid-out size; the width is that of the longest line (never more than the width given).
  QSizeF size() const { return size_; }
  int lineCount() const { return static_cast<int>(lines_.size()); }
  bool elided() const { return elided_; }
  const QStringList& lines() const { return lines_; }

  // Paints the lines with the top-left corner at `origin`, in the colour (the style's when invalid).
  void paint(QPainter& painter, const QPointF& origin, const QColor& color = {}) const;

  // The width of the text on one line, without wrapping.
  static qreal naturalWidth(const QString& text, const TextStyle& style);

private:
  TextStyle style_;
  qreal width_;
  Qt::Alignment alignment_;
  QStringList lines_;
  QList<qreal> lineWidths_;
  QSizeF size_;
  bool elided_ = false;
};

}  // namespace vemba
