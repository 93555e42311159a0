#pragma once

#include <QString>

namespace vemba {

inline const QString kDmSans = QStringLiteral("DM Sans");
inline const QString kMaterialIcons = QStringLiteral("Material Icons");
inline const QString kMaterialIconsOutlined = QStringLiteral("Material Icons Outlined");

// Loads the embedded fonts (DM Sans and the two Material Icons families) and makes DM Sans the
// application font. False when a font file is missing or could not be loaded. Safe to call again.
// Without `withIcons` the icon fonts register when the first icon is drawn or measured (Icons::loadFonts),
// which start-up uses to keep them out of the time before its first frame.
bool installAppFonts(bool withIcons = true);

// Reads the system's font configuration on a thread of its own. The first font registered reads it
// otherwise, on the main thread and for about a tenth of the time to the first frame; started before
// QApplication, it is ready by the time the first screen registers its fonts. installAppFonts waits for it,
// and so does the end of the process. Call it at most once, from the main thread.
void preloadFontConfiguration();

}  // namespace vemba
