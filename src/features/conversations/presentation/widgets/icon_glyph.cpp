/*
 * Builds a bubble with a caption above the user's answer. It is returned without a parent, so the
 * caller has to place or own it.
 */
#include "features/conversations/presentation/widgets/icon_glyph.h"

#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/section_caps.h"
#include "core/widgets/widget_paint.h"
#include "features/conversations/presentation/widgets/bubble_parts.h"

namespace vemba {

QWidget* taskReplyTile(const QString& answer) {
  auto* column = new QWidget();
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(new SectionCaps(QStringLiteral("You")));
  auto* said = new PaletteText(answer, PaletteText::Style{dmSans(14), role(&AppPalette::ink), 1.4, 0});
  // The same policy goes on the text and on the tile, so a layout can ask each for the height its
  // wrapped lines need at a given width.
  QSizePolicy wraps(QSizePolicy::Expanding, QSizePolicy::Preferred);
  wraps.setHeightForWidth(true);
  said->setSizePolicy(wraps);
  layout->addWidget(said);
  auto* tile = new BubbleBox(column, role(&AppPalette::sunken), 16, QMargins(14, 10, 14, 10));
  tile->setObjectName(QStringLiteral("task-reply"));
  tile->setSizePolicy(wraps);
  return tile;
}

}  // namespace vemba
