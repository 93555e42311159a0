/*
 * Builds a static placeholder column once, in the constructor: mascot, title and, when given, a
 * message. The children are owned by the view through Qt parenting, so it keeps no pointers to
 * them.
 */
#include "core/widgets/empty_view.h"

#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_mascot.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

EmptyView::EmptyView(const QString& title, std::optional<QString> message, VembaPose pose, QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(32, 32, 32, 32);
  outer->setSpacing(0);
  // This stretch and the equal one at the end share the spare height, which keeps the group
  // vertically centred.
  outer->addStretch(1);
  outer->addWidget(new VembaMascot(pose, 92, false, this), 0, Qt::AlignHCenter);
  outer->addSpacing(12);
  // Title medium: 16, weight 500.
  outer->addWidget(new PaletteText(title, {dmSans(16, 500), role(&AppPalette::ink), 1.5, 0, Qt::AlignHCenter}, this));
  if (message) {
    outer->addSpacing(6);
    outer->addWidget(
        new PaletteText(*message, {dmSans(14), role(&AppPalette::muted), 1.43, 0, Qt::AlignHCenter}, this));
  }
  outer->addStretch(1);
}

}  // namespace vemba
#include "moc_empty_view.cpp"
