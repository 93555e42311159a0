/*
 * Works out heights from widths, for a bare layout and for a box around one child. FractionBox
 * uses one width calculation both to report its height and to place the child, so the two agree.
 */
#include "core/widgets/row_sizing.h"

#include <QEvent>
#include <QLayout>

#include <algorithm>
#include <cmath>


namespace vemba {

int layoutHeightFor(const QLayout* layout, int width) {
  if (!layout) return 0;
  auto* mutableLayout = const_cast<QLayout*>(layout);
  return layout->hasHeightForWidth() ? mutableLayout->totalHeightForWidth(width)
                                     : mutableLayout->totalSizeHint().height();
}

// ---- FractionBox

FractionBox::FractionBox(QWidget* child, qreal fraction, int maxWidth, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), child_(child), fraction_(fraction), maxWidth_(maxWidth), alignment_(alignment) {
  child_->setParent(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // It draws nothing of its own: grown, it repaints only what its child changes.
  setAttribute(Qt::WA_StaticContents);
}

int FractionBox::childWidthFor(int width) const {
  // A width of 401 at fraction 0.8 gives 320, which a maxWidth of 300 cuts to 300; a maxWidth of 0
  // or less sets no cap.
  int room = static_cast<int>(std::floor(width * fraction_));
  if (maxWidth_ > 0) room = std::min(room, maxWidth_);
  if (child_->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) return std::max(0, room);
  // With room for 300, a child that wants 120 gets 120 and one that wants 500 gets 300. The inner
  // max keeps the upper bound from dropping below the lower one, which std::clamp requires.
  return std::clamp(child_->sizeHint().width(), 0, std::max(0, room));
}

int FractionBox::heightForWidth(int width) const {
  if (child_->isHidden()) return 0;
  const int w = childWidthFor(width);
  return child_->hasHeightForWidth() ? child_->heightForWidth(w) : child_->sizeHint().height();
}

QSize FractionBox::sizeHint() const {
  if (child_->isHidden()) return QSize(0, 0);
  return child_->sizeHint();
}

QSize FractionBox::minimumSizeHint() const { return QSize(0, 0); }

void FractionBox::resizeEvent(QResizeEvent*) {
  const int w = childWidthFor(width());
  int x = 0;
  if (alignment_ & Qt::AlignRight)
    x = width() - w;
  else if (alignment_ & Qt::AlignHCenter)
    x = (width() - w) / 2;
  child_->setGeometry(x, 0, w, height());
}

bool FractionBox::event(QEvent* event) {
  // A child that changed its size asks the row to measure again.
  if (event->type() == QEvent::LayoutRequest) {
    // The new measurement may leave the box's size as it was, and then no resize event follows, so
    // the child is also placed directly.
    updateGeometry();
    resizeEvent(nullptr);
  }
  return QWidget::event(event);
}

}  // namespace vemba
#include "moc_row_sizing.cpp"
