#include "app/app_fonts.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>

#include "core/design/text_style.h"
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
      // A latin-ext subset registers under the same family and style as its latin file but lacks the
      // basic letters; should Qt pick it, plain text falls back to another font. Only latin is loaded.
      if (file.contains(QStringLiteral("latin-ext"))) continue;
      if (QFontDatabase::addApplicationFont(dir.filePath(file)) < 0) {
        debugLog(QStringLiteral("[fonts] cannot load ") + file);
        allLoaded = false;
      }
    }
  }
  QFont font = QApplication::font();
  font.setFamilies({kDmSans, kEmojiFamily});
  QApplication::setFont(font);
  return allLoaded && QFontDatabase::families().contains(kDmSans);
}

}  // namespace vemba
