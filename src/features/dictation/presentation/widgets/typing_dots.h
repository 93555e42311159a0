#pragma once

#include <QColor>
#include <QWidget>

namespace vemba {

class AnimationController;

// Three 6 px dots, 4 apart, pulsing in turn over 1050 ms: the assistant is working.
class TypingDots : public QWidget {
  Q_OBJECT
public:
  static constexpr int kPeriodMs = 1050;
  static constexpr int kDot = 6;
  static constexpr int kGap = 4;

  explicit TypingDots(QColor color, QWidget* parent = nullptr);
  void setColor(QColor color);
  // The opacity of dot i at t (0..1 over a period).
  static qreal opacityAt(int dot, qreal t);
  QSize sizeHint() const override { return QSize(3 * kDot + 2 * kGap, kDot); }

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  QColor color_;
  AnimationController* motion_;
};

}  // namespace vemba
