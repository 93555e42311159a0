#include "core/platform/private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace vemba::PrivateFiles {
namespace {

// Owner-only permissions for one entry the user owns; a link (or anything else) is left as it is.
void restrict(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat info {};
  if (::lstat(native.constData(), &info) != 0 || info.st_uid != ::geteuid()) return;
  if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) return;
  const mode_t wanted = S_ISDIR(info.st_mode) ? 0700 : 0600;
  if ((info.st_mode & 07777) != wanted) ::chmod(native.constData(), wanted);
}

bool isShared(const QString& folder) {
  const QString clean = QDir::cleanPath(folder);
  if (clean == QDir::cleanPath(QDir::homePath()) || clean == QStringLiteral("/")) return true;
  for (auto location : {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation,
                        QStandardPaths::GenericCacheLocation, QStandardPaths::TempLocation})
    if (clean == QDir::cleanPath(QStandardPaths::writableLocation(location))) return true;
  return false;
}

// The folder itself when it is the app's own, existing and no link.
bool restrictFolder(const QString& folder) {
  if (folder.isEmpty() || isShared(folder)) return false;
  const QFileInfo root(folder);
  if (root.isSymLink() || !root.isDir()) return false;
  restrict(folder);
  return true;
}

}  // namespace

unsigned restrictNewFiles() { return ::umask(077); }

void restrictFolders(const QStringList& folders) {
  for (const QString& folder : folders) restrictFolder(folder);
}

void restrictExisting(const QStringList& folders) {
  for (const QString& folder : folders) {
    if (!restrictFolder(folder)) continue;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) restrict(it.next());
  }
}

QStringList appFolders() {
  // Without the application's name these would be the shared folders themselves.
  if (QCoreApplication::applicationName().isEmpty()) return {};
  QStringList out;
  for (auto location : {QStandardPaths::AppConfigLocation, QStandardPaths::AppDataLocation,
                        QStandardPaths::CacheLocation}) {
    const QString path = QStandardPaths::writableLocation(location);
    if (!path.isEmpty() && !out.contains(path)) out.append(path);
  }
  return out;
}

}  // namespace vemba::PrivateFiles
