#pragma once

#include <QString>

namespace vemba {

// The icon (a name of the app's icon font) of a life area by its key; sparkles for any other key.
QString areaIcon(const QString& key);
// The icon of a tag by its icon name; a price tag for any other name (also the default "tag").
QString tagIcon(const QString& name);
// The short mark of a brand: "?" for a blank name, the upper-cased first characters of the first two
// words, else the first two characters of the one word. Characters are user-perceived (graphemes).
QString brandMark(const QString& name);

}  // namespace vemba
