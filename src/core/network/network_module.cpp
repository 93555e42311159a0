#include "core/network/network_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

namespace vemba {

NetworkModule* loadNetworkModule(const QString& file, QString& error) {
  // The loader keeps the module loaded for the rest of the process: the sessions' code lives in it.
  QPluginLoader loader(file);
  auto* root = qobject_cast<NetworkModule*>(loader.instance());
  if (!root) error = QStringLiteral("the network module did not load: ") + loader.errorString();
  return root;
}

NetworkModule* networkModule(QString* error) {
  static QString failure;
  static NetworkModule* const module =
      loadNetworkModule(QDir(QCoreApplication::applicationDirPath())
                            .absoluteFilePath(QStringLiteral(VEMBA_MODULE_DIR "/libvemba_net.so")),
                        failure);
  if (!module && error) *error = failure;
  return module;
}

}  // namespace vemba
