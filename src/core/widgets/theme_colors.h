#pragma once

#include <QPalette>

#include <utility>
#include <vector>

#include "core/widgets/color_role.h"

class QWidget;

namespace vemba {

// Qt palette roles of one standard control taken from the app's palette, and the colour each follows.
using PaletteRoles = std::vector<std::pair<QPalette::ColorRole, ColorRole>>;

// Gives the control's own Qt palette these colours now and again after every theme change (each frame of
// a blend too), so text, hint and selection colours a control keeps for itself follow the theme as painted
// views do. Calling it again replaces the roles.
void followPalette(QWidget* widget, PaletteRoles roles);

}  // namespace vemba
