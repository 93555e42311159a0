#pragma once

#include <QList>
#include <QWidget>

#include "core/utils/json.h"

namespace vemba {

// An information card's rows in a thread: those that read as digest rows, plain (not fitted, four
// detail lines, nothing tappable, no buttons or badges beside a button); nullptr when none reads.
QWidget* forYouInfoCardRows(const QList<Json>& rows);

}  // namespace vemba
