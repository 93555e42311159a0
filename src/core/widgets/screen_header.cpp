/*
 * Stacks a back header and a muted subtitle in one column, and supplies the margins for a
 * scrolling list. The column has no margins or spacing of its own, so the gap between the two is
 * the explicit 16.
 */
#include "core/widgets/screen_header.h"

#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/widgets/page_header.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/widget_paint.h"

namespace vemba {

ScreenHeader::ScreenHeader(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  PageHeaderOptions options;
  options.titleSize = 18;
  options.backLabel = QStringLiteral("Back");
  column->addWidget(new PageHeader(PageHeaderVariant::back, title, options, this));
  column->addSpacing(16);
  column->addWidget(new PaletteText(subtitle, {dmSans(14), role(&AppPalette::muted), 1.4, 0}, this));
}

QMargins screenListPadding(const QWidget*) {
  // The desktop window has no safe-area insets, so the menu button's clearance is its 12 alone.
  constexpr int kTopInset = 0, kBottomInset = 0;
  // Gives 20 at the sides, 12 on top and 40 at the bottom, whichever widget is passed in.
  return QMargins(20, kTopInset + 12, 20, kBottomInset + 40);
}

}  // namespace vemba
#include "moc_screen_header.cpp"
