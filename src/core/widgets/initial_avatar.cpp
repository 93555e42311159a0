/*
 * Draws a filled circle with the first character of a name in it. paintEvent settles the circle
 * and the colours, then hands over to the static paintAvatar, which reads no widget state and so
 * also works with another widget's painter. The letter is worked out from the name at each paint
 * rather than stored.
 */
#include "core/widgets/initial_avatar.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <cmath>

#include "core/design/app_palette.h"
#include "core/widgets/widget_paint.h"

namespace vemba {
namespace {

// Trims every Unicode space and the byte-order mark, as names pasted from elsewhere carry them.
bool isBlankChar(QChar c) { return c.isSpace() || c == QChar(0xFEFF); }

QString trimmedName(const QString& name) {
  // The end is exclusive. A name of blanks alone moves start up to end, which gives an empty
  // string.
  qsizetype start = 0, end = name.size();
  while (start < end && isBlankChar(name[start])) ++start;
  while (end > start && isBlankChar(name[end - 1])) --end;
  return name.mid(start, end - start);
}

}  // namespace

InitialAvatar::InitialAvatar(QString name, qreal size, std::optional<ColorRole> fill,
                             std::optional<ColorRole> letterColor, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), size_(size), fill_(std::move(fill)), letter_(std::move(letterColor)) {
  setFixedSize(sizeHint());
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(name_);
}

QString InitialAvatar::initialOf(const QString& name) {
  const QString trimmed = trimmedName(name);
  if (trimmed.isEmpty()) return QStringLiteral("?");
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
  const qsizetype end = finder.toNextBoundary();
  // Should the finder report no boundary (-1), the whole trimmed name is used. Upper-casing can
  // lengthen the result: "ß" becomes "SS".
  return trimmed.left(end > 0 ? end : trimmed.size()).toUpper();
}

void InitialAvatar::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  setAccessibleName(name_);
  update();
}

// Rounded up so that a fractional circle still fits: a size of 36.5 gives a 37-pixel square.
QSize InitialAvatar::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void InitialAvatar::paintAvatar(QPainter& painter, const QRectF& circle, const QString& name, const QColor& fill,
                                const QColor& letterColor) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawEllipse(circle);
  const QFont font = dmSans(circle.height() * 0.46, 500);
  const QFontMetricsF fm(font);
  const QString letter = initialOf(name);
  painter.setFont(font);
  painter.setPen(letterColor);
  // Centre on the cap height so capitals sit optically in the middle of the circle.
  const qreal x = circle.center().x() - fm.horizontalAdvance(letter) / 2;
  // drawText takes the baseline and y grows downwards, so the baseline lies half a cap height
  // below the centre.
  const qreal y = circle.center().y() + fm.capHeight() / 2;
  painter.drawText(QPointF(x, y), letter);
  painter.restore();
}

void InitialAvatar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto& p = AppPalette::of(this);
  // Centres the exact circle in the rounded-up widget: for 36.5 in 37 pixels the offset is 0.25.
  const QRectF circle((width() - size_) / 2, (height() - size_) / 2, size_, size_);
  paintAvatar(painter, circle, name_, fill_ ? (*fill_)(p) : p.secondary, letter_ ? (*letter_)(p) : p.onSecondary);
}

}  // namespace vemba
#include "moc_initial_avatar.cpp"
