#pragma once

#include <QWidget>

#include "core/widgets/vemba_pose.h"

namespace vemba {

class AnimationController;

// The mascot in a pose, `size` high. A new picture cross-fades in; with bobbing on it floats gently.
class VembaMascot : public QWidget {
  Q_OBJECT
public:
  explicit VembaMascot(VembaPose pose = VembaPose::hero, qreal size = 92, bool bob = false, QWidget* parent = nullptr);

  static constexpr int kFadeMs = 280;
  static constexpr int kBobLegMs = 1600;
  static constexpr qreal kBobRise = 2.5;

  VembaPose pose() const { return pose_; }
  void setPose(VembaPose pose);
  void setBob(bool bob);
  bool isBobbing() const;
  bool isCrossFading() const;
  // How far the picture is lifted now, in logical pixels.
  qreal bobOffset() const;
  // Weight of the new picture during a cross-fade (1 when none runs).
  qreal fadeProgress() const;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  VembaPose pose_;
  QString previousPicture_;
  qreal size_;
  bool bob_;
  AnimationController* fade_;
  AnimationController* bobbing_;
};

}  // namespace vemba
