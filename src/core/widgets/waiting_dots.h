#pragma once

#include <QWidget>

namespace vemba {

class PulsingDot;

// Three clay dots pulsing in turn: something is on its way.
class WaitingDots : public QWidget {
  Q_OBJECT
public:
  explicit WaitingDots(QWidget* parent = nullptr);
  PulsingDot* dot(int index) const { return dots_[index]; }

private:
  PulsingDot* dots_[3];
};

}  // namespace vemba
