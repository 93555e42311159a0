#pragma once

#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;
class QVBoxLayout;

namespace vemba {

// How far a part of a screen has faded for an on-screen keyboard of the given inset: fully faded at
// 60 % of the tallest keyboard seen (300 until a taller one) while it rises, linear while it falls.
class KeyboardFade {
public:
  // A new inset; returns the opacity.
  qreal update(qreal inset);
  qreal opacity() const { return opacity_; }
  bool keyboardUp() const { return inset_ > 0; }

private:
  qreal inset_ = 0;
  bool rising_ = true;
  qreal largest_ = 300;
  qreal opacity_ = 1;
};

// Gives way to the on-screen keyboard. A desktop has none: the inset stays 0 and the child is shown
// as it is; setKeyboardInset is the hook for a platform that reports one.
class FadesWithKeyboard : public QWidget {
  Q_OBJECT
public:
  explicit FadesWithKeyboard(QWidget* child, QWidget* parent = nullptr);
  void setKeyboardInset(qreal inset);
  qreal opacity() const { return fade_.opacity(); }

private:
  QWidget* child_;
  QGraphicsOpacityEffect* effect_;
  KeyboardFade fade_;
};

// Hidden while the on-screen keyboard is up (never on a desktop).
class HiddenWhileTyping : public QWidget {
  Q_OBJECT
public:
  explicit HiddenWhileTyping(QWidget* child, QWidget* parent = nullptr);
  void setKeyboardUp(bool up);

private:
  QWidget* child_;
};

}  // namespace vemba
