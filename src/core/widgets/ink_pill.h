/*
 * Specialises PillButton through its colours alone: the constructor passes everything on to the
 * base, and colors() supplies the palette choice.
 */
#pragma once

#include "core/widgets/pill_button.h"

namespace vemba {

class InkPill : public PillButton {
  Q_OBJECT
public:
  // Without onPressed the pill is disabled.
  explicit InkPill(const QString& label, std::function<void()> onPressed = {}, PillOptions options = {},
                   QWidget* parent = nullptr)
      : PillButton(label, std::move(onPressed), std::move(options), parent) {}

  Colors colors() const override;
};

}  // namespace vemba
