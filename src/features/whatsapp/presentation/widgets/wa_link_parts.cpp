/*
 * Builds and paints the small parts that the WhatsApp linking screens are put together from: a
 * text line and a text document with figures of equal width, a notice box, a waiting line and rows
 * of instructions. The painted widgets look their colours up in the palette at each paint, so a
 * changed palette shows at the next one. Both figure renderers measure through widestFigure, one
 * padding around a figure and the other after it. The free functions return widgets owned by the
 * parent passed in, while the document belongs to its caller.
 */
#include "features/whatsapp/presentation/widgets/wa_link_parts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/ui/accessibility.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/soft_circle.h"
#include "core/widgets/vemba_loader.h"
#include "core/widgets/widget_paint.h"
#include "features/auth/presentation/widgets/text_button.h"

namespace vemba {

namespace {

// Measured over 0 to 9 because many fonts draw a 1 narrower than an 8; with advances of 6 and 9,
// each figure would get 9.
qreal widestFigure(const QFont& font) {
  const QFontMetricsF fm(font);
  qreal widest = 0;
  for (char c = '0'; c <= '9'; ++c) widest = std::max(widest, fm.horizontalAdvance(QChar::fromLatin1(c)));
  return widest;
}

// A number in a soft circle.
class NumberCircle : public QWidget {
public:
  NumberCircle(int number, int size, QWidget* parent) : QWidget(parent), number_(QString::number(number)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& p = AppPalette::of(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.sunken);
    painter.drawEllipse(QRectF(rect()));
    painter.setFont(dmSans(13, 600));
    painter.setPen(p.ink);
    painter.drawText(rect(), Qt::AlignCenter, number_);
  }

private:
  QString number_;
};

}  // namespace

// TabularText

TabularText::TabularText(QString text, QFont font, ColorRole color, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), color_(std::move(color)), alignment_(alignment) {
  // The members are read here, not the parameters, which were moved from above. The text is
  // painted by hand, so a screen reader finds it only through this role and name.
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAccessibleRole(this, QAccessible::StaticText, text_);
}

// The accessible name has to follow the text, and the size hint depends on it, hence the geometry
// update before the repaint. An unchanged text returns early and costs no layout pass.
void TabularText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleName(text_);
  updateGeometry();
  update();
}

void TabularText::setColor(ColorRole color) {
  color_ = std::move(color);
  update();
}

qreal TabularText::advance(QChar c) const {
  return c.isDigit() ? widestFigure(font_) : QFontMetricsF(font_).horizontalAdvance(c);
}

// Sums the same cells that paintEvent steps through, rounds up and adds 2 spare pixels. For
// "12:34" with figures 8 wide and a colon of 3.5, that is 35.5, then 36, then 38.
QSize TabularText::sizeHint() const {
  qreal width = 0;
  for (QChar c : text_) width += advance(c);
  return QSize(int(std::ceil(width)) + 2, int(std::ceil(QFontMetricsF(font_).height())));
}

QSize TabularText::minimumSizeHint() const { return sizeHint(); }

void TabularText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font_);
  painter.setPen(color_(AppPalette::of(this)));
  const QFontMetricsF fm(font_);
  // Takes off the 2 spare pixels that sizeHint adds; the two numbers must change together or the
  // text sits off centre.
  const qreal whole = sizeHint().width() - 2;
  // Centring is tested first, then right, and anything else starts at 0. In a widget 100 wide with
  // a text of 36, x is 32 when centred and 64 when right-aligned.
  qreal x = alignment_ & Qt::AlignHCenter ? (width() - whole) / 2 : alignment_ & Qt::AlignRight ? width() - whole : 0;
  // drawText at a point expects the baseline, so the line's height is centred first and the ascent
  // added to its top.
  const qreal baseline = (height() - fm.height()) / 2 + fm.ascent();
  for (QChar c : text_) {
    const qreal cell = advance(c);
    // A figure sits in the middle of its cell.
    const qreal inset = c.isDigit() ? (cell - fm.horizontalAdvance(c)) / 2 : 0;
    painter.drawText(QPointF(x + inset, baseline), QString(c));
    x += cell;
  }
}

// Letter spacing is added after a character, so each one gets its own format with the width it
// lacks. With a widest figure of 9, a 1 of 6 and a spacing of 2, the 1 is followed by 5 and takes
// 11, just as the widest figure does with 9 + 2. Other characters get the plain spacing. Unlike in
// TabularText, a narrow figure stands at the left of its cell.
std::unique_ptr<QTextDocument> tabularDocument(const QString& text, const QFont& font, qreal spacing) {
  auto document = std::make_unique<QTextDocument>();
  // QTextDocument has a margin of its own by default, which would shift the text from the edge.
  document->setDocumentMargin(0);
  document->setDefaultFont(font);
  QTextCursor cursor(document.get());
  const QFontMetricsF fm(font);
  const qreal widest = widestFigure(font);
  for (QChar c : text) {
    QTextCharFormat format;
    format.setFont(font);
    const qreal extra = c.isDigit() ? widest - fm.horizontalAdvance(c) : 0;
    format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    format.setFontLetterSpacing(spacing + extra);
    cursor.insertText(QString(c), format);
  }
  return document;
}

// WaBanner

WaBanner::WaBanner(const QString& title, const QString& text, ColorRole color, QWidget* button, QWidget* parent)
    : QWidget(parent), color_(std::move(color)) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* outer = new QVBoxLayout(this);
  // The 22 below lies inside the widget, so paintEvent has to leave the same 22 out of the box it
  // draws.
  outer->setContentsMargins(0, 0, 0, 22);
  auto* box = new QWidget(this);
  outer->addWidget(box);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(4);
  auto* heading = new PaletteText(title, {dmSans(15, 600), role(&AppPalette::ink), 0, 0}, box);
  heading->setAccessibleName(title);
  column->addWidget(heading);
  column->addWidget(new PaletteText(text, {dmSans(13.5), role(&AppPalette::ink, 0.85), 1.5, 0}, box));
  // Without a button the extra gap is left out too. A button passed in becomes a child of the box
  // and is deleted with it.
  if (button) {
    column->addSpacing(14);
    button->setParent(box);
    column->addWidget(button);
  }
}

void WaBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = color_(AppPalette::of(this));
  // The 1-wide border is centred on its path, so half a pixel of inset keeps it inside the widget
  // and sharp. A banner 100 high gets a box from 0.5 to 77.5.
  const QRectF box = QRectF(0, 0, width(), height() - 22).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(withAlpha(color, 0.40), 1));
  painter.setBrush(withAlpha(color, 0.18));
  painter.drawRoundedRect(box, 20, 20);
}

// Equal stretches on both sides hold the loader and the text together in the middle, whatever the
// width.
QWidget* waWaitingLine(QWidget* parent) {
  auto* line = new QWidget(parent);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addStretch(1);
  row->addWidget(new VembaLoader(16, role(&AppPalette::muted), line), 0, Qt::AlignVCenter);
  row->addWidget(new PaletteText(QStringLiteral("Waiting for WhatsApp…"), {dmSans(13), role(&AppPalette::muted), 0, 1}, line),
                 0, Qt::AlignVCenter);
  row->addStretch(1);
  line->setObjectName(QStringLiteral("wa-waiting"));
  return line;
}

// The text takes all the width the circle leaves; the circle is aligned to the top so that it
// stays by the first line when the text wraps.
QWidget* waNumberedStep(int number, const QString& text, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* across = new QHBoxLayout(row);
  across->setContentsMargins(0, 0, 0, 0);
  across->setSpacing(12);
  across->addWidget(new NumberCircle(number, 26, row), 0, Qt::AlignTop);
  across->addWidget(new PaletteText(text, {dmSans(14.5), role(&AppPalette::ink), 1.45, 0}, row), 1, Qt::AlignVCenter);
  return row;
}

QWidget* waPoint(const QString& icon, const QString& text, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* across = new QHBoxLayout(row);
  across->setContentsMargins(0, 0, 0, 0);
  across->setSpacing(14);
  across->addWidget(new SoftCircle({icon, std::nullopt, role(&AppPalette::ink)}, 44, role(&AppPalette::sunken), row), 0,
                    Qt::AlignTop);
  across->addWidget(new PaletteText(text, {dmSans(14.5), role(&AppPalette::ink), 1.5, 0}, row), 1, Qt::AlignVCenter);
  return row;
}

// The key becomes the object name, by which the button can be found. The fixed policy keeps it at
// its size hint instead of letting a layout stretch it, and an empty icon name adds no icon.
TextButton* waTextButton(const QString& label, const QString& key, ColorRole color, const QString& icon,
                         QWidget* parent) {
  auto* button = new TextButton(label, std::move(color), 14, {}, parent);
  button->setObjectName(key);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (!icon.isEmpty()) button->setLeadingIcon(icon);
  return button;
}

}  // namespace vemba
#include "moc_wa_link_parts.cpp"
