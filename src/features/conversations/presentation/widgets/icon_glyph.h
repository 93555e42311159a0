#pragma once

#include <QWidget>

#include "core/widgets/color_role.h"
#include "core/widgets/icon_glyph.h"

namespace vemba {

// The "YOU" tile with the user's answer under a task card. Object name "task-reply".
QWidget* taskReplyTile(const QString& answer);

}  // namespace vemba
