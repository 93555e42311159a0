#pragma once

#include <QFont>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/widgets/color_role.h"

namespace vemba {

// A run of text painted in a palette colour, so it follows the theme without restyling. Wraps to
// its width, honours a line height and a line limit, and ends a cut line with an ellipsis.
class PaletteText : public QWidget {
  Q_OBJECT
public:
  struct Style {
    QFont font;
    ColorRole color;
    qreal lineHeight = 0;  // multiple of the font size; 0 keeps the font's own
    int maxLines = 1;      // 0 = no limit
    Qt::Alignment alignment = Qt::AlignLeft;
  };

  PaletteText(QString text, Style style, QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  void setColor(ColorRole color);
  // Read as a heading (a page's title, a section's caption) rather than as plain text.
  void setHeading();
  // A new line limit (0 = none); the text is laid out again.
  void setMaxLines(int maxLines);
  // The lines the text takes at `width` with no line limit.
  int wrappedLines(int width) const;
  qreal lineHeight() const { return lineAdvance(); }
  const Style& style() const { return style_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return style_.maxLines != 1; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  struct Laid;
  struct Cache;
  Cache& cache() const;
  const QList<qreal>& paragraphWidths() const;
  const Laid& layoutFor(qreal width) const;
  Laid computeLayout(qreal width) const;
  qreal lineAdvance() const;

  QString text_;
  Style style_;
  mutable std::shared_ptr<Cache> cache_;
};

}  // namespace vemba
