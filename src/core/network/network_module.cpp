/*
 * Gives the shared module loaders the network module's type and names, for a given file or the
 * program's own library.
 */
#include "core/network/network_module.h"

#include "core/platform/program_module.h"

namespace vemba {

NetworkModule* loadNetworkModule(const QString& file, QString& error) {
  return loadModuleRoot<NetworkModule>(file, QStringLiteral("network"), error);
}

NetworkModule* networkModule(QString* error) {
  return programModule<NetworkModule>("libvemba_net.so", "network", error);
}

}  // namespace vemba
