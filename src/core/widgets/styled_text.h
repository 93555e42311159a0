#pragma once

#include <QWidget>

#include "core/design/app_palette.h"
#include "core/design/text_style.h"

namespace vemba {

// Text in a text style, coloured by a palette role (so it follows the theme), wrapped to its width with the
// style's line height, optionally limited to a number of lines with an ellipsis.
class StyledText : public QWidget {
  Q_OBJECT

public:
  using ColorRole = QColor AppPalette::*;

  StyledText(QString text, TextStyle style, ColorRole color = &AppPalette::ink, QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  void setStyle(const TextStyle& style);
  void setColorRole(ColorRole color);
  void setMaxLines(int lines);
  void setAlignment(Qt::Alignment alignment);
  // Read as a heading (a page's title), not as plain text.
  void setHeading();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void changed();

  QString text_;
  TextStyle style_;
  ColorRole color_;
  int maxLines_ = 0;
  Qt::Alignment alignment_ = Qt::AlignLeft;
};

}  // namespace vemba
