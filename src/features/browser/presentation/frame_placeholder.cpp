/*
 * Fills the space of a missing picture with a flat background and keeps one child mark, chosen for
 * good at construction, in its middle.
 */
#include "features/browser/presentation/frame_placeholder.h"

#include <QPainter>

#include "core/design/app_palette.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/vemba_mascot.h"

namespace vemba {

FramePlaceholder::FramePlaceholder(bool broken, QWidget* parent) : QWidget(parent), broken_(broken) {
  setObjectName(broken ? QStringLiteral("frame-placeholder-broken") : QStringLiteral("frame-placeholder"));
  setAccessibleName(broken ? QStringLiteral("The page's picture couldn't be shown")
                           : QStringLiteral("Loading the page's picture"));
  if (broken)
    mark_ = new IconGlyph(QStringLiteral("broken_image"), role(&AppPalette::muted), 32, this);
  else
    mark_ = new VembaMascot(VembaPose::browsing, 72, true, this);
  // Clicks on the mark fall through to this widget instead of stopping at the child.
  mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FramePlaceholder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), AppPalette::of(this).sunken);
}

// No layout manages the mark, so it is centred by hand: a 32 × 32 hint in a 320 × 200 view lands
// at (144, 84).
void FramePlaceholder::resizeEvent(QResizeEvent*) {
  const QSize hint = mark_->sizeHint();
  mark_->setGeometry(QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
}

}  // namespace vemba
