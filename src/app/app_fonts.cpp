#include "app/app_fonts.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QResource>

#include <fontconfig/fontconfig.h>

#include <thread>

#include "core/design/icons.h"
#include "core/design/text_style.h"
#include "core/utils/debug_log.h"

namespace vemba {

namespace {

// The build embeds the fonts unpacked to TrueType and uncompressed (only the latin files: a latin-ext
// subset registers under the same family and style but lacks the basic letters), so the font database
// reads them in place: nothing is inflated or copied.
int addEmbeddedFont(const QString& path) {
  const QResource resource(path);
  if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
    return QFontDatabase::addApplicationFontFromData(
        QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size()));
  return QFontDatabase::addApplicationFont(path);
}

// Joined at the first font registration, or when the process ends without one (a second launch).
struct ConfigurationPreload {
  std::thread thread;
  void wait() {
    if (thread.joinable()) thread.join();
  }
  ~ConfigurationPreload() { wait(); }
};

ConfigurationPreload& configurationPreload() {
  static ConfigurationPreload preload;
  return preload;
}

}  // namespace

void preloadFontConfiguration() {
  ConfigurationPreload& preload = configurationPreload();
  // Fontconfig sets its current configuration atomically: a reader that came first would only have loaded
  // it twice.
  if (!preload.thread.joinable()) preload.thread = std::thread([] { FcInit(); });
}

bool installAppFonts(bool withIcons) {
  configurationPreload().wait();
  static bool loaded = false;
  static bool allLoaded = true;
  if (!loaded) {
    loaded = true;
    const QDir dir(QStringLiteral(":/fonts"));
    // Picked by hand rather than by a name filter: a filter is a regular expression, and nothing else
    // before the first frame needs one compiled.
    QStringList files;
    for (const QString& file : dir.entryList(QDir::Files, QDir::Name))
      if (file.startsWith(QLatin1String("dm-sans")) && file.endsWith(QLatin1String(".ttf"))) files << file;
    if (files.isEmpty()) allLoaded = false;
    for (const auto& file : files) {
      if (addEmbeddedFont(dir.filePath(file)) < 0) {
        debugLog(QStringLiteral("[fonts] cannot load ") + file);
        allLoaded = false;
      }
    }
  }
  QFont font = QApplication::font();
  font.setFamilies({kDmSans, kEmojiFamily});
  QApplication::setFont(font);
  const QStringList families = QFontDatabase::families();
  bool ok = allLoaded && families.contains(kDmSans);
  if (withIcons) {
    Icons::loadFonts();
    const QStringList withIconFamilies = QFontDatabase::families();
    ok = ok && withIconFamilies.contains(kMaterialIcons) && withIconFamilies.contains(kMaterialIconsOutlined);
  }
  return ok;
}

}  // namespace vemba
