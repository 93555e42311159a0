/*
 * Finds a private folder for dictation recordings and creates uniquely named, empty files in it.
 * The runtime location is tried before the cache.
 */
#include "features/dictation/data/recording_files.h"

#include "core/platform/private_files.h"

#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace vemba::RecordingFiles {

std::optional<QString> privateFolder(const QString& base) {
  return PrivateFiles::ownFolder(base, QStringLiteral("vemba-dictation"));
}

std::optional<QString> defaultFolder() {
  for (auto location : {QStandardPaths::RuntimeLocation, QStandardPaths::CacheLocation}) {
    if (auto folder = privateFolder(QStandardPaths::writableLocation(location))) return folder;
  }
  return std::nullopt;
}

std::optional<QString> create(const QString& folder, const QDateTime& now) {
  // Milliseconds times 1000: the name is in microseconds but carries millisecond precision, so two
  // files within one millisecond collide.
  const QString stamp = QString::number(now.toMSecsSinceEpoch() * 1000);
  for (int attempt = 0; attempt < 5; ++attempt) {
    QString name = QStringLiteral("vemba_dictation_") + stamp;
    // The first try uses the plain stamp; up to four more add a random hex suffix.
    if (attempt > 0) name += QLatin1Char('_') + QString::number(QRandomGenerator::system()->generate(), 16);
    const QString path = QDir(folder).absoluteFilePath(name + QStringLiteral(".m4a"));
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Another name helps only against an existing file; other errors, such as a missing folder,
    // end the attempts.
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vemba::RecordingFiles
