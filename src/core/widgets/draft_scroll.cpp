/*
 * Limits a child's height by reporting the child's own height up to maxHeight_ and letting the
 * scroll area handle the rest. The height for a width and the Tab stop both rest on
 * contentHeightFor(), so they agree on when the content is too tall.
 */
#include "core/widgets/draft_scroll.h"

#include <QScrollBar>

#include <algorithm>

namespace vemba {

DraftScroll::DraftScroll(QWidget* child, int maxHeight, QWidget* parent) : QScrollArea(parent), maxHeight_(maxHeight) {
  setObjectName(QStringLiteral("draft-scroll"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  child->setAutoFillBackground(false);
  setWidget(child);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setFocusPolicy(Qt::NoFocus);
}

void DraftScroll::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // Checked again on every resize, because a narrower area can make the content taller.
  setFocusPolicy(scrollsAt(width()) ? Qt::StrongFocus : Qt::NoFocus);
}

int DraftScroll::contentHeightFor(int width) const {
  const QWidget* child = widget();
  if (!child) return 0;
  return child->hasHeightForWidth() ? child->heightForWidth(std::max(1, width)) : child->sizeHint().height();
}

bool DraftScroll::scrollsAt(int width) const { return contentHeightFor(width) > maxHeight_; }

// With a maximum of 240, content of 90 gives 90 and content of 300 gives 240.
int DraftScroll::heightForWidth(int width) const { return std::min(contentHeightFor(width), maxHeight_); }

QSize DraftScroll::sizeHint() const {
  const QSize child = widget() ? widget()->sizeHint() : QSize();
  return QSize(child.width(), std::min(child.height(), maxHeight_));
}

QSize DraftScroll::minimumSizeHint() const { return QSize(0, 0); }

}  // namespace vemba
#include "moc_draft_scroll.cpp"
