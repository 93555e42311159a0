#pragma once

#include <QWidget>

#include <optional>

#include "core/widgets/color_role.h"

namespace vemba {

class AnimationController;

// Three dots that rise one after another in a travelling wave.
class VembaLoader : public QWidget {
  Q_OBJECT
public:
  explicit VembaLoader(qreal size = 22, std::optional<ColorRole> color = std::nullopt, QWidget* parent = nullptr);

  static constexpr int kPeriodMs = 900;
  // The wave at controller value t (0..1) for dot i (0..2).
  static qreal phase(qreal t, int dot);
  static qreal lift(qreal t, int dot);
  static qreal opacity(qreal t, int dot) { return 0.35 + 0.65 * lift(t, dot); }
  qreal dotDiameter() const { return size_ / 4.2; }
  // The controller's value now.
  qreal value() const;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  qreal size_;
  std::optional<ColorRole> color_;
  AnimationController* wave_;
};

}  // namespace vemba
