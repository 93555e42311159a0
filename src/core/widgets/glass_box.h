#pragma once

#include <QWidget>

#include <optional>

#include "core/design/box_shadow.h"



namespace vemba {

// A rounded translucent surface in the palette's glass fill with a hairline edge, holding one child.
class GlassBox : public QWidget {
  Q_OBJECT
public:
  GlassBox(QWidget* child, qreal cornerRadius, std::optional<QMargins> padding = std::nullopt, qreal blur = 24,
           std::optional<ShadowList> shadows = std::nullopt, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  qreal blur() const { return blur_; }
  // The surface itself, inside the room kept for its shadows.
  QRectF surfaceRect() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QWidget* child_;
  qreal radius_;
  qreal blur_;
  std::optional<ShadowList> shadows_;
  QMargins room_;
};

}  // namespace vemba
