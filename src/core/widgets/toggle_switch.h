#pragma once

#include <QAbstractButton>

namespace vemba {

class AnimationController;

// An on/off switch: a track with a sliding knob, primary when on.
class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
public:
  explicit ToggleSwitch(QWidget* parent = nullptr);
  // Moves the knob without reporting a flip.
  void setOn(bool on);
  QSize sizeHint() const override { return QSize(44, 26); }

protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override;

private:
  AnimationController* slide_;
};

}  // namespace vemba
