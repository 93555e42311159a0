#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

namespace vemba {

// One entry of a shadow list: colour, offset, blur radius and spread radius, in logical pixels.
struct BoxShadow {
  QColor color;
  QPointF offset;
  qreal blurRadius = 0;
  qreal spreadRadius = 0;

  bool operator==(const BoxShadow&) const = default;

  // The Gaussian sigma that a blur radius stands for.
  static qreal sigmaFor(qreal blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }

  // Offset, blur and spread multiplied by the factor; the colour stays.
  BoxShadow scaled(qreal factor) const;
  static BoxShadow lerp(const BoxShadow& a, const BoxShadow& b, qreal t);
};

using ShadowList = QList<BoxShadow>;

// Blends two lists entry by entry. An entry present in only one of them fades: it keeps its geometry and
// its colour's alpha goes to (or comes from) zero with t.
ShadowList lerpShadows(const ShadowList& a, const ShadowList& b, qreal t);

QColor lerpColor(const QColor& a, const QColor& b, qreal t);

}  // namespace vemba
