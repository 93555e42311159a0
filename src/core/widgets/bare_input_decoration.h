#pragma once

#include <QString>

class QLineEdit;

namespace vemba {

// Styles a line edit for use inside a pill: no frame, no fill, no padding, the hint in muted at
// `fontSize`; colours follow the palette.
void bareInputDecoration(QLineEdit* field, const QString& hint, qreal fontSize = 14);

}  // namespace vemba
