#include "features/dictation/data/recording_files.h"

#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace vemba::RecordingFiles {

std::optional<QString> privateFolder(const QString& base) {
  if (base.isEmpty()) return std::nullopt;
  QDir().mkpath(base);
  const QString path = QDir(base).absoluteFilePath(QStringLiteral("vemba-dictation"));
  const QByteArray native = QFile::encodeName(path);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  // Checked through the opened folder itself, so a link swapped in after the check changes nothing.
  const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
  if (ok && (info.st_mode & 07777) != 0700) ok = ::fchmod(fd, 0700) == 0;
  ::close(fd);
  if (!ok) return std::nullopt;
  return path;
}

std::optional<QString> defaultFolder() {
  for (auto location : {QStandardPaths::RuntimeLocation, QStandardPaths::CacheLocation}) {
    if (auto folder = privateFolder(QStandardPaths::writableLocation(location))) return folder;
  }
  return std::nullopt;
}

std::optional<QString> create(const QString& folder, const QDateTime& now) {
  const QString stamp = QString::number(now.toMSecsSinceEpoch() * 1000);
  for (int attempt = 0; attempt < 5; ++attempt) {
    QString name = QStringLiteral("vemba_dictation_") + stamp;
    if (attempt > 0) name += QLatin1Char('_') + QString::number(QRandomGenerator::system()->generate(), 16);
    const QString path = QDir(folder).absoluteFilePath(name + QStringLiteral(".m4a"));
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vemba::RecordingFiles
