#include "core/platform/desktop_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

namespace vemba {

DesktopModule* desktopModule(QString* error) {
  static QString failure;
  static DesktopModule* const module = [] {
    // The loader keeps the module loaded for the rest of the process: the calls' code lives in it.
    QPluginLoader loader(QDir(QCoreApplication::applicationDirPath())
                             .absoluteFilePath(QStringLiteral(VEMBA_MODULE_DIR "/libvemba_desktop.so")));
    auto* root = qobject_cast<DesktopModule*>(loader.instance());
    if (!root) failure = QStringLiteral("the desktop module did not load: ") + loader.errorString();
    return root;
  }();
  if (!module && error) *error = failure;
  return module;
}

}  // namespace vemba
