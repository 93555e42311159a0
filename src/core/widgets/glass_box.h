#pragma once

#include <QWidget>

#include <optional>

#include "core/design/box_shadow.h"

namespace vemba {

struct AppPalette;

// A rounded translucent surface in the palette's glass fill with a hairline edge, holding one child.
class GlassBox : public QWidget {
  Q_OBJECT
public:
  GlassBox(QWidget* child, qreal cornerRadius, std::optional<QMargins> padding = std::nullopt, qreal blur = 24,
           ShadowList AppPalette::*shadows = nullptr, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  qreal blur() const { return blur_; }
  // The surface: the whole widget. Shadows (a palette's list, following the theme) are painted outside it.
  QRectF surfaceRect() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QWidget* child_;
  qreal radius_;
  qreal blur_;
};

}  // namespace vemba
