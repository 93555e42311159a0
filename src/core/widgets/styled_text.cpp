/*
 * Lays text out with TextPainter and tells Qt's layouts a height that depends on the width.
 * Setters that can alter the size go through changed(), which makes the layout ask again and
 * repaints; colour and alignment only repaint. Measuring and painting build the same layout from
 * the same text, style, line limit and alignment, so the height reported for a width matches what
 * is drawn at it.
 */
#include "core/widgets/styled_text.h"

#include <QPainter>

#include <cmath>

#include "core/design/text_painter.h"
#include "core/ui/accessibility.h"

namespace vemba {

StyledText::StyledText(QString text, TextStyle style, ColorRole color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style)), color_(color) {
  setAttribute(Qt::WA_TranslucentBackground);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAccessibleRole(this, QAccessible::StaticText, text_);
}

void StyledText::setHeading() { setAccessibleRole(this, QAccessible::Heading); }

void StyledText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleName(text_);
  changed();
}

void StyledText::setStyle(const TextStyle& style) {
  style_ = style;
  changed();
}

void StyledText::setColorRole(ColorRole color) {
  color_ = color;
  update();
}

void StyledText::setMaxLines(int lines) {
  maxLines_ = lines;
  changed();
}

void StyledText::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void StyledText::changed() {
  updateGeometry();
  update();
}

QSize StyledText::sizeHint() const {
  // One spare pixel over the rounded-up width: 80.2 gives 82, so the hint is wider than the text
  // on one line.
  const qreal width = std::ceil(TextPainter::naturalWidth(text_, style_)) + 1;
  return {static_cast<int>(width), static_cast<int>(std::ceil(style_.lineHeight()))};
}

QSize StyledText::minimumSizeHint() const { return {0, static_cast<int>(std::ceil(style_.lineHeight()))}; }

int StyledText::heightForWidth(int width) const {
  return static_cast<int>(std::ceil(TextPainter(text_, style_, width, maxLines_, alignment_).size().height()));
}

void StyledText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  const TextPainter layout(text_, style_, width(), maxLines_, alignment_);
  qreal top = 0;
  if (alignment_ & Qt::AlignVCenter) top = (height() - layout.size().height()) / 2;
  // A null role falls back to the style's own colour, which does not follow the theme.
  const QColor color = color_ ? AppPalette::of(this).*color_ : style_.color;
  layout.paint(p, QPointF(0, top), color);
}

}  // namespace vemba
#include "moc_styled_text.cpp"
