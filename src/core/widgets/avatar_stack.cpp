/*
 * Lays out initial avatars in a row where each starts one step, the size less the overlap, after
 * the one before. The list is cut once in the constructor, and both the fixed size and the
 * painting follow from it.
 */
#include "core/widgets/avatar_stack.h"

#include <QPainter>

#include <cmath>

#include "core/design/app_palette.h"
#include "core/widgets/initial_avatar.h"

namespace vemba {
namespace {
constexpr qreal kRing = 1.5;
}

// A negative limit is raised to 0, because mid() takes a negative length as "all the rest".
AvatarStack::AvatarStack(QStringList names, qreal size, qreal overlap, int atMost, QWidget* parent)
    : QWidget(parent), names_(names.mid(0, qMax(0, atMost))), size_(size), overlap_(overlap) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(sizeHint());
}

QSize AvatarStack::sizeHint() const {
  if (names_.isEmpty()) return QSize(0, 0);
  const qreal step = size_ - overlap_;
  // Three names at size 20 with overlap 6 step by 14, giving 2 * 14 + 20 = 48 wide.
  return QSize(int(std::ceil((names_.size() - 1) * step + size_)), int(std::ceil(size_)));
}

void AvatarStack::paintEvent(QPaintEvent*) {
  if (names_.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const auto& p = AppPalette::of(this);
  const qreal step = size_ - overlap_;
  // Ring then avatar, name by name, so each ring cuts into the avatar before it.
  for (int i = 0; i < names_.size(); ++i) {
    const QRectF outer(i * step, 0, size_, size_);
    painter.setBrush(p.card);
    painter.drawEllipse(outer);
    // The inset leaves the card colour visible as the ring: a 20 circle holds a 17 avatar.
    InitialAvatar::paintAvatar(painter, outer.adjusted(kRing, kRing, -kRing, -kRing), names_[i], p.secondary,
                               p.onSecondary);
  }
}

}  // namespace vemba
#include "moc_avatar_stack.cpp"
