#include "app/app_fonts.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>

#include "core/utils/debug_log.h"

namespace vemba {

bool installAppFonts() {
  static bool loaded = false;
  static bool allLoaded = true;
  if (!loaded) {
    loaded = true;
    const QDir dir(QStringLiteral(":/fonts"));
    const QStringList files = dir.entryList({QStringLiteral("*.woff")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) allLoaded = false;
    for (const auto& file : files) {
      if (QFontDatabase::addApplicationFont(dir.filePath(file)) < 0) {
        debugLog(QStringLiteral("[fonts] cannot load ") + file);
        allLoaded = false;
      }
    }
  }
  QFont font = QApplication::font();
  font.setFamilies({kDmSans});
  QApplication::setFont(font);
  return allLoaded && QFontDatabase::families().contains(kDmSans);
}

}  // namespace vemba
