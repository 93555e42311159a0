#pragma once

#include <QWidget>

#include <optional>

#include "core/widgets/color_role.h"

namespace vemba {

// The brand mark, `size` high, filled with one colour (ink by default).
class VembaMark : public QWidget {
  Q_OBJECT
public:
  explicit VembaMark(qreal size, std::optional<ColorRole> color = std::nullopt, QWidget* parent = nullptr);
  static inline const QString picture = QStringLiteral(":/brand/mark.svg");

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  qreal size_;
  std::optional<ColorRole> color_;
};

}  // namespace vemba
