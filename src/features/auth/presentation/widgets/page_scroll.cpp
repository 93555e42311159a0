/*
 * Builds a page that scrolls up and down inside nested layouts and paints the palette background
 * behind it. The scroll area and the page leave their own backgrounds unfilled so that this paint
 * shows through.
 */
#include "features/auth/presentation/widgets/page_scroll.h"

#include <QHBoxLayout>
#include <QPainter>

#include "core/design/app_palette.h"

namespace vemba {

PageScroll::PageScroll(int maxWidth, QMargins padding, bool centreVertically, QWidget* parent) : QWidget(parent) {
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setAttribute(Qt::WA_TranslucentBackground);
  scroll_->viewport()->setAutoFillBackground(false);

  auto* page = new QWidget;
  page->setAutoFillBackground(false);
  auto* rows = new QVBoxLayout(page);
  rows->setContentsMargins(padding);
  rows->setSpacing(0);
  // This stretch equals the one after the column, so spare height is split evenly; without it the
  // column stays at the top.
  if (centreVertically) rows->addStretch(1);
  auto* across = new QHBoxLayout;
  across->setSpacing(0);
  across->addStretch(1);
  auto* columnWidget = new QWidget(page);
  columnWidget->setMaximumWidth(maxWidth);
  columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  column_ = new QVBoxLayout(columnWidget);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // At 100 to 1 and 1 the column takes nearly the whole width until it reaches maxWidth; the side
  // stretches then share the rest equally and keep it centred.
  across->addWidget(columnWidget, 100);
  across->addStretch(1);
  rows->addLayout(across);
  rows->addStretch(1);
  scroll_->setWidget(page);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
}

void PageScroll::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), AppPalette::of(this).background);
}

QVBoxLayout* scrollingColumn(QWidget* screen, QMargins padding) {
  // The huge maximum means that no real window reaches the width limit.
  auto* page = new PageScroll(100000, QMargins(), false, screen);
  auto* layout = new QVBoxLayout(screen);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
  page->column()->setContentsMargins(padding);
  return page->column();
}

}  // namespace vemba
#include "moc_page_scroll.cpp"
