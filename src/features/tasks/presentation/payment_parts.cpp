/*
 * Makes the small pieces the payment cards share, so that their captions, amount lines and buttons
 * look alike. Each function returns a new widget, nearly all of them without a parent, which takes
 * its owner from the layout the caller adds it to. Text goes through one helper that fixes the
 * line height and prepares wrapping, and rows holding such text are prepared too. Nothing here
 * knows a payment's state; callers pass it in as words, icons, flags and callbacks.
 */
#include "features/tasks/presentation/payment_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "core/design/app_palette.h"
#include "core/ui/animation_controller.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/presentation/widgets/card_frame.h"

namespace vemba::payment_parts {

namespace {

// A 16 × 16 arc turning while a card is being resolved.
class BusySpinner : public QWidget {
public:
  // One turn takes 900 ms and starts with the widget, repeating for as long as it lives; each new
  // value asks for a repaint.
  explicit BusySpinner(QWidget* parent) : QWidget(parent), turn_(std::chrono::milliseconds(900), this) {
    setObjectName(QStringLiteral("payment-busy"));
    setAccessibleName(QStringLiteral("Working"));
    setFixedSize(16, 16);
    connect(&turn_, &AnimationController::valueChanged, this, [this] { update(); });
    turn_.repeat();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppPalette::of(this).muted, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counterclockwise, so the minus sign turns
    // the arc clockwise. A value of 0.25 gives -1440, a quarter turn.
    const int start = static_cast<int>(-turn_.value() * 360 * 16);
    // Draws three quarters of a circle. The 2 px pen reaches 1 px beyond its path, so the 1 px
    // inset keeps it inside the 16 px square.
    painter.drawArc(QRectF(1, 1, 14, 14), start, 270 * 16);
  }

private:
  AnimationController turn_;
};

class ZoomPill : public QWidget {
public:
  explicit ZoomPill(QWidget* parent) : QWidget(parent) {
    // Lets a press on the pill reach whatever lies under it; for the QR frame that is the button
    // itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(4);
    row->addWidget(new IconGlyph(QStringLiteral("zoom_in"), role(&AppPalette::muted), 14, this));
    row->addWidget(text(QStringLiteral("Tap to zoom"), 11, 400, role(&AppPalette::muted), 1));
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    // A radius of half the height makes the ends full half circles at whatever size the layout
    // gives.
    pill.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(pill, withAlpha(AppPalette::of(this).background, 0.85));
  }
};

// Shared by both buttons, so the filled and the outlined one keep equal height, type size and
// padding.
PillOptions pillOptions() {
  PillOptions options;
  options.expand = false;
  options.height = 44;
  options.fontSize = 15;
  options.padding = QMargins(22, 0, 22, 0);
  return options;
}

}  // namespace

// Text that may wrap needs more height when it gets narrower, so it is set up for height by width.
// A single line keeps the same height and skips that.
PaletteText* text(const QString& words, qreal size, int weight, ColorRole color, int maxLines, qreal letterSpacing) {
  auto* label = new PaletteText(words, PaletteText::Style{dmSans(size, weight, letterSpacing), std::move(color), 1.35, maxLines});
  if (maxLines != 1) cardHeightForWidth(label);
  return label;
}

// Being actionable changes three things together: the icon's colour, the caption's weight and its
// colour. The chip may be null.
QWidget* header(const QString& icon, const QString& caption, bool actionable, QWidget* chip) {
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(new IconGlyph(icon, actionable ? role(&AppPalette::clay) : role(&AppPalette::muted), 15, row));
  auto* words = text(caption, 11, actionable ? 600 : 500, actionable ? role(&AppPalette::ink) : role(&AppPalette::muted),
                     1, 1.1);
  words->setObjectName(QStringLiteral("payment-caption"));
  // The stretch gives the caption the spare width and so pushes a chip to the right edge.
  layout->addWidget(words, 1);
  if (chip) layout->addWidget(chip, 0, Qt::AlignRight | Qt::AlignVCenter);
  return row;
}

// The label takes the spare width and may wrap, while the amount stays on one line, level with the
// label's first. Bold applies to both sides, mutedLabel to the label alone.
QWidget* line(const QString& label, const QString& amount, bool bold, const QString& objectName, bool mutedLabel) {
  auto* row = new QWidget();
  row->setObjectName(objectName);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  const int weight = bold ? 600 : 400;
  layout->addWidget(text(label, 14, weight, mutedLabel ? role(&AppPalette::muted) : role(&AppPalette::ink)), 1);
  // Built directly because text() has no parameter for alignment.
  auto* value = new PaletteText(amount, PaletteText::Style{dmSans(14, weight), role(&AppPalette::ink), 1.35, 1,
                                                           Qt::AlignRight});
  layout->addWidget(value, 0, Qt::AlignTop);
  cardHeightForWidth(row);
  return row;
}

// Busy only adds the spinner; it does not switch the buttons off. Callers decide that by leaving a
// callback empty, which is how the Link card can keep its opening button working while busy.
QWidget* buttons(Button filled, Button outlined, bool busy) {
  auto* row = new QWidget();
  auto* flow = new FlowLayout(row, 8, 8);
  auto* primary = new InkPill(filled.label, filled.onTap, pillOptions(), row);
  primary->setObjectName(filled.key);
  auto* secondary = new OutlinePill(outlined.label, outlined.onTap, pillOptions(), row);
  secondary->setObjectName(outlined.key);
  flow->addWidget(primary);
  flow->addWidget(secondary);
  if (busy) {
    auto* holder = new QWidget(row);
    auto* pad = new QHBoxLayout(holder);
    // The margins bring the 16 px spinner to 14 + 16 + 14 = 44 px, the height of the buttons
    // beside it.
    pad->setContentsMargins(10, 14, 10, 14);
    pad->addWidget(new BusySpinner(holder));
    flow->addWidget(holder);
  }
  cardHeightForWidth(row);
  return row;
}

QWidget* outcomeLine(const QString& icon, const QString& sentence, const QString& objectName) {
  auto* row = new QWidget();
  row->setObjectName(objectName);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* glyph = new IconGlyph(icon, role(&AppPalette::muted), 16, row);
  glyph->setContentsMargins(0, 1, 0, 0);
  // Aligned to the top so that the icon stays by the first line when the sentence wraps.
  layout->addWidget(glyph, 0, Qt::AlignTop);
  layout->addWidget(text(sentence, 13.5, 400, role(&AppPalette::ink, 0.85)), 1);
  cardHeightForWidth(row);
  return row;
}

QWidget* zoomPill(QWidget* parent) { return new ZoomPill(parent); }

}  // namespace vemba::payment_parts
