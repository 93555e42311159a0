/*
 * Keeps the app's files and folders readable by their owner alone. Existing entries are tightened
 * by restrictFolders, which touches just the folders, or restrictExisting, which also walks what
 * is inside; both leave shared locations and links alone. New entries get tight modes from the
 * start, through the umask, ownFolder or writeNew. Failures to tighten are passed over silently,
 * while ownFolder and writeNew report theirs in the result.
 */
#include "core/platform/private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace vemba::PrivateFiles {
namespace {

// Owner-only permissions for one entry the user owns; a link (or anything else) is left as it is.
void restrict(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  // lstat describes a link itself rather than its target, so links fail the type test below and
  // are skipped.
  struct stat info {};
  if (::lstat(native.constData(), &info) != 0 || info.st_uid != ::geteuid()) return;
  if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) return;
  const mode_t wanted = S_ISDIR(info.st_mode) ? 0700 : 0600;
  // The mask 07777 takes in the setuid, setgid and sticky bits, so a folder at 02700 is reset to
  // 0700 as well.
  if ((info.st_mode & 07777) != wanted) ::chmod(native.constData(), wanted);
}

bool isShared(const QString& folder) {
  const QString clean = QDir::cleanPath(folder);
  // Tightening one of these would shut other programs out of folders they share with the app.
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

// The mask covers the whole process: a file created with 0666 ends up 0600. The previous mask is
// returned so that the caller can restore it.
unsigned restrictNewFiles() { return ::umask(077); }

void restrictFolders(const QStringList& folders) {
  for (const QString& folder : folders) restrictFolder(folder);
}

void restrictExisting(const QStringList& folders) {
  for (const QString& folder : folders) {
    // A refused root skips its whole tree. The iterator below does not descend into linked
    // folders, so the walk stays inside the root.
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
    // Two locations can resolve to the same path, which is then listed once.
    if (!path.isEmpty() && !out.contains(path)) out.append(path);
  }
  return out;
}

std::optional<QString> ownFolder(const QString& base, const QString& name) {
  if (base.isEmpty()) return std::nullopt;
  // The result is not needed here: if the base is still absent, the mkdir below fails and the
  // function returns nothing.
  QDir().mkpath(base);
  const QString path = QDir(base).absoluteFilePath(name);
  const QByteArray native = QFile::encodeName(path);
  // A folder that already exists is acceptable at this point; its type, owner and mode are checked
  // next.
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

NewFile writeNew(const QString& path, const QByteArray& bytes) {
  const QByteArray native = QFile::encodeName(path);
  // O_EXCL makes creation fail if anything, even a dangling link, has the name, so existing data
  // is never overwritten; the caller sees taken and can try another name.
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? NewFile::taken : NewFile::failed;
  qsizetype done = 0;
  bool written = true;
  while (written && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    // An interrupted write is repeated from the same offset. A short one moves the offset on:
    // after 4 of 10 bytes, the next call writes the remaining 6.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) written = false;
    else done += n;
  }
  // Success is reported only after fsync, once the system has been told to push the data to
  // storage.
  written = written && ::fsync(fd) == 0;
  ::close(fd);
  // Removing the partial file keeps a later attempt at the same path from getting taken.
  if (!written) ::unlink(native.constData());
  return written ? NewFile::written : NewFile::failed;
}

}  // namespace vemba::PrivateFiles
