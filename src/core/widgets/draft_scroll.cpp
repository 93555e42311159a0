#include "core/widgets/draft_scroll.h"

#include <QEvent>
#include <QScrollBar>

namespace vemba {

DraftScroll::DraftScroll(QWidget* child, int maxHeight, QWidget* parent) : QScrollArea(parent), maxHeight_(maxHeight) {
  setObjectName(QStringLiteral("draft-scroll"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  setMaximumHeight(maxHeight);
  viewport()->setAutoFillBackground(false);
  child->setContentsMargins(0, 0, 10, 0);
  child->installEventFilter(this);
  setWidget(child);
}

int DraftScroll::contentHeight(int width) const {
  const QWidget* child = widget();
  if (!child) return 0;
  const int w = std::max(0, width - verticalScrollBar()->sizeHint().width());
  const int h = child->hasHeightForWidth() ? child->heightForWidth(w) : child->sizeHint().height();
  return std::max(h, child->minimumHeight());
}

QSize DraftScroll::sizeHint() const {
  const int w = width() > 0 ? width() : 320;
  return {w, std::min(maxHeight_, contentHeight(w))};
}

QSize DraftScroll::minimumSizeHint() const { return {0, 0}; }

bool DraftScroll::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::eventFilter(watched, event);
}

void DraftScroll::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  updateGeometry();
}

}  // namespace vemba
