/*
 * Brings media from the server onto the disk and, for known kinds, on to the system's default
 * application. Opening runs the whole chain: fetch the bytes, build the file name, secure the
 * folder, create a new file, check it and call the opener. Saving to a place the user chose goes
 * around the private folder and the opener. The coroutines copy the members they need before they
 * first wait, so a download can outlive this object.
 */
#include "features/media/data/media_files.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "core/network/app_exception.h"
#include "core/platform/private_files.h"
#include "features/media/domain/file_kind.h"
#include "features/media/domain/media_rules.h"

namespace vemba {

namespace {

const QString kCouldNotOpen = QStringLiteral("Couldn't open this file");

// The folder exists, is a real folder (not a link) owned by the user, and only the user may enter it.
void ensurePrivateFolder(const QString& folder) {
  // The folder is split into its parent and last segment; a trailing slash would leave that
  // segment empty.
  const QFileInfo path(folder);
  if (!PrivateFiles::ownFolder(path.path(), path.fileName())) throw AppException(kCouldNotOpen);
}

}  // namespace

MediaFiles::MediaFiles(std::shared_ptr<MediaApi> api, QString folder, SystemOpener opener)
    : api_(std::move(api)), folder_(std::move(folder)), opener_(std::move(opener)) {
  // Calling an empty std::function throws, so the desktop's own opener takes its place.
  if (!opener_) opener_ = [](const QUrl& file) { return QDesktopServices::openUrl(file); };
}

QString MediaFiles::defaultFolder() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  return base + QStringLiteral("/vemba-media");
}

bool MediaFiles::openableName(const QString& name, const QString& mime) {
  const QString ext = extensionFor(mime);
  // The comparison is case-sensitive and sees only the last suffix: for application/pdf, "a.pdf"
  // passes while "a.PDF" and "a.pdf.sh" do not. A type without a known extension never passes.
  if (ext.isEmpty() || QFileInfo(name).suffix() != ext) return false;
  return !name.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}

bool MediaFiles::openable(const QString& path, const QString& mime) {
  const QFileInfo info(path);
  if (!openableName(info.fileName(), mime)) return false;
  // isFile and isExecutable look through a link at its target, so links need a test of their own.
  return !info.isSymLink() && info.isFile() && !info.isExecutable();
}

QString MediaFiles::writeNew(const QString& folder, const QString& name, const QByteArray& bytes) {
  ensurePrivateFolder(folder);
  // Split at the last dot so that the number goes before the extension: "a.pdf", then "a-1.pdf",
  // up to "a-999.pdf". A name whose only dot comes first, such as ".notes", is all stem.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot > 0 ? name.left(dot) : name;
  const QString ext = dot > 0 ? name.mid(dot) : QString();
  for (int n = 0; n < 1000; ++n) {
    const QString candidate = n == 0 ? name : stem + QLatin1Char('-') + QString::number(n) + ext;
    const QString path = folder + QLatin1Char('/') + candidate;
    const PrivateFiles::NewFile made = PrivateFiles::writeNew(path, bytes);
    // Only a taken name leads to another try; any other failure ends the search at once.
    if (made == PrivateFiles::NewFile::taken) continue;
    if (made == PrivateFiles::NewFile::failed) throw AppException(kCouldNotOpen);
    return path;
  }
  throw AppException(kCouldNotOpen);
}

QString MediaFiles::writeReplacing(const QString& folder, const QString& name, const QByteArray& bytes) {
  ensurePrivateFolder(folder);
  // The name must be one segment, or the path would lead out of the folder just checked.
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
    throw AppException(kCouldNotOpen);
  const QString path = folder + QLatin1Char('/') + name;
  // QSaveFile writes through a link to its target, so whatever is not a plain file goes first.
  struct stat info {};
  // lstat reports on a link itself, where stat would follow it. It fails when nothing is there,
  // and then nothing needs removing; a folder in the way makes unlink fail and so ends in the
  // exception.
  const QByteArray encoded = QFile::encodeName(path);
  if (::lstat(encoded.constData(), &info) == 0 && !S_ISREG(info.st_mode) && ::unlink(encoded.constData()) != 0)
    throw AppException(kCouldNotOpen);
  QSaveFile file(path);
  // A short write counts as a failure. The old file stays untouched until commit puts the new one
  // in its place, and leaving earlier discards the new one.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
    throw AppException(kCouldNotOpen);
  return path;
}

void MediaFiles::empty(const QString& folder) {
  QDir dir(folder);
  if (!dir.exists()) return;
  const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    // isDir is also true for a link to a folder, so links are sent to the plain remove, which
    // deletes only the link.
    if (entry.isDir() && !entry.isSymLink())
      QDir(entry.filePath()).removeRecursively();
    else
      QFile::remove(entry.filePath());
  }
}

void MediaFiles::openWith(const SystemOpener& opener, const QString& path, const QString& mime) {
  if (!openable(path, mime) || !opener(QUrl::fromLocalFile(path))) throw AppException(kCouldNotOpen);
}

QCoro::Task<QString> MediaFiles::download(MediaRef media) {
  std::shared_ptr<MediaApi> api = api_;
  const QString folder = folder_;
  QCoro::Task<QByteArray> fetching = api->bytes(media.id, media.bytes);
  const QByteArray bytes = co_await std::move(fetching);
  co_return writeNew(folder, safeFileName(media.id, media.name, media.mime), bytes);
}

QCoro::Task<> MediaFiles::open(MediaRef media) {
  // Shared with the object, so that the mark can still be cleared if the object is destroyed
  // during the download.
  std::shared_ptr<QSet<QString>> opening = opening_;
  if (opening->contains(media.id)) co_return;
  opening->insert(media.id);
  // Clears the mark on every way out, exceptions included; otherwise a failed download would keep
  // that id from being opened again.
  struct Unmark {
    std::shared_ptr<QSet<QString>> set;
    QString id;
    ~Unmark() { set->remove(id); }
  } unmark{opening, media.id};
  SystemOpener opener = opener_;
  QCoro::Task<QString> downloading = download(media);
  const QString path = co_await std::move(downloading);
  openWith(opener, path, media.mime);
}

QCoro::Task<> MediaFiles::saveAs(MediaRef media, QString target) {
  std::shared_ptr<MediaApi> api = api_;
  QCoro::Task<QByteArray> fetching = api->bytes(media.id, media.bytes);
  const QByteArray bytes = co_await std::move(fetching);
  // Opened only once the bytes are here, so a failed download leaves an existing file at the
  // target as it was.
  QSaveFile file(target);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw AppException(QStringLiteral("Couldn't save this file"));
}

}  // namespace vemba
