/*
 * Turns the height of an on-screen keyboard into a fade or a plain hide of a wrapped child.
 * KeyboardFade holds the state, and its update must run before keyboardUp is asked, since that
 * reads the inset just stored.
 */
#include "core/widgets/keyboard_aware.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

#include "core/design/curves.h"

namespace vemba {

qreal KeyboardFade::update(qreal inset) {
  if (inset != inset_) {
    // A repeated inset keeps the last direction, so the curve does not switch midway.
    rising_ = inset > inset_;
    inset_ = inset;
  }
  largest_ = std::max(largest_, inset_);
  // The divisor is at least 180, so it is never zero. With 300 as the largest, a rising 90 gives
  // 90 / 180 = 0.5 before easing; a falling 150 gives 150 / 300 = 0.5.
  qreal progress = std::clamp(inset_ / (rising_ ? largest_ * 0.6 : largest_), 0.0, 1.0);
  if (rising_) progress = Curves::easeOut(progress);
  opacity_ = 1 - progress;
  return opacity_;
}

FadesWithKeyboard::FadesWithKeyboard(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child_);
  effect_ = new QGraphicsOpacityEffect(child_);
  effect_->setEnabled(false);
  child_->setGraphicsEffect(effect_);
}

void FadesWithKeyboard::setKeyboardInset(qreal inset) {
  const qreal opacity = fade_.update(inset);
  effect_->setOpacity(opacity);
  effect_->setEnabled(opacity < 1);
  // While the keyboard is up the faded part keeps its height and takes no clicks.
  if (fade_.keyboardUp()) {
    setFixedHeight(std::max(height(), 0));
  } else {
    // setFixedHeight set both limits, so both are released here.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  }
  child_->setAttribute(Qt::WA_TransparentForMouseEvents, fade_.keyboardUp());
}

HiddenWhileTyping::HiddenWhileTyping(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child_);
}

void HiddenWhileTyping::setKeyboardUp(bool up) { child_->setVisible(!up); }

}  // namespace vemba
#include "moc_keyboard_aware.cpp"
