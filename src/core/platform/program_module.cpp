/*
 * Builds a module's absolute path from the executable's own folder, so the working directory plays
 * no part.
 */
#include "core/platform/program_module.h"

#include <QCoreApplication>
#include <QDir>

namespace vemba {

QString programModuleFile(const QString& fileName) {
  return QDir(QCoreApplication::applicationDirPath())
      .absoluteFilePath(QStringLiteral(VEMBA_MODULE_DIR "/") + fileName);
}

}  // namespace vemba
