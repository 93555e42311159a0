#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace vemba {

// A picture among the app's resources (`path` under ":/"), decoded at `size` when one is given, else at
// its own. The format comes from the content, not the name: a logo named ".png" may be drawn as SVG.
// Null when the resources hold no such picture.
QImage assetPicture(const QString& path, QSize size = QSize());

}  // namespace vemba
