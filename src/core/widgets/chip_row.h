#pragma once

#include <QString>

#include "core/ui/virtual_column.h"

class QScrollArea;

namespace vemba {

// A row of chips 36 high that scrolls sideways, 6 apart: only the chips near its viewport are widgets,
// so a server's thousands of categories cost what a screenful does. `chips` is named `rowName`.
struct ChipRow {
  QScrollArea* scroll;
  VirtualColumn* chips;
};
ChipRow chipRow(int count, VirtualColumn::Create chip, const QString& rowName, QWidget* parent);

}  // namespace vemba
