#pragma once

#include <QWidget>

#include <optional>

#include "core/widgets/color_role.h"

namespace vemba {

// A small round mark: lit in its colour (ink by default) or unlit in faded muted.
class StatusDot : public QWidget {
  Q_OBJECT
public:
  explicit StatusDot(bool active, qreal size = 6, std::optional<ColorRole> color = std::nullopt,
                     QWidget* parent = nullptr);

  void setActive(bool active);
  bool isActive() const { return active_; }
  // The fill used now, for the current palette.
  QColor fillColor() const;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool active_;
  qreal size_;
  std::optional<ColorRole> color_;
};

}  // namespace vemba
