#include "features/location/data/positioning_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

namespace vemba {

PositioningModule* positioningModule(QString* error) {
  static QString failure;
  static PositioningModule* const module = [] {
    // Every program sits one folder below the build folder, and the install keeps the same layout. The
    // loader keeps the module loaded for the rest of the process: the sources' code lives in it.
    QPluginLoader loader(QDir(QCoreApplication::applicationDirPath())
                             .absoluteFilePath(QStringLiteral(VEMBA_MODULE_DIR "/libvemba_location.so")));
    auto* root = qobject_cast<PositioningModule*>(loader.instance());
    if (!root) failure = QStringLiteral("the location module did not load: ") + loader.errorString();
    return root;
  }();
  if (!module && error) *error = failure;
  return module;
}

}  // namespace vemba
