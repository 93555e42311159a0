#include "core/design/kept_pictures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstring>

namespace vemba::KeptPictures {
namespace {

constexpr char kMagic[8] = {'V', 'P', 'I', 'C', 'T', '0', '1', '\n'};
constexpr int kLargestSide = 8192;
constexpr qint64 kMostBytes = qint64(16) << 20;

struct Header {
  char magic[8];
  quint32 width, height, format, bytesPerLine;
  double devicePixelRatio;
  qint32 offsetX, offsetY;
};
// The pixels follow the header in the file, and a found picture's rows start there: 32-bit rows must be aligned.
static_assert(sizeof(Header) % 4 == 0);

struct Place {
  QMutex lock;
  QString folder;
  bool pruned = false;
  bool keeping = true;
};

Place& place() {
  static Place p;
  return p;
}

bool keptFormat(QImage::Format format) {
  switch (format) {
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32:
    case QImage::Format_Alpha8:
    case QImage::Format_Grayscale8: return true;
    default: return false;
  }
}

// The build of the drawing code: the file it was loaded from, its size and time. Any rebuild draws anew.
const QString& buildStamp() {
  static const QString stamp = [] {
    Dl_info info{};
    QString file;
    if (dladdr(reinterpret_cast<void*>(&keptFormat), &info) && info.dli_fname) file = QFile::decodeName(info.dli_fname);
    const QFileInfo built(file);
    const QByteArray said = (built.absoluteFilePath() + QLatin1Char('|') + QString::number(built.size()) +
                             QLatin1Char('|') + QString::number(built.lastModified().toMSecsSinceEpoch()))
                                .toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(said, QCryptographicHash::Sha1).toHex().left(16));
  }();
  return stamp;
}

QString folderNow() {
  QMutexLocker locked(&place().lock);
  return place().folder;
}

QString fileFor(const QString& folder, const QString& key) {
  const QByteArray name = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
  return folder + QLatin1Char('/') + buildStamp() + QLatin1Char('/') + QString::fromLatin1(name);
}

// Once a run keeps something of its own: what earlier builds kept (never found again) goes, and this
// build's pictures beyond the bound, the oldest first.
void prune(const QString& folder) {
  {
    QMutexLocker locked(&place().lock);
    if (place().pruned) return;
    place().pruned = true;
  }
  const QDir root(folder);
  for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
    if (name == buildStamp() || name.size() != 16) continue;
    bool hex = true;
    for (const QChar c : name) hex = hex && (c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f')));
    if (hex) QDir(root.filePath(name)).removeRecursively();
  }
  const QFileInfoList kept =
      QDir(root.filePath(buildStamp())).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Time | QDir::Reversed);
  qint64 bytes = 0;
  for (const QFileInfo& file : kept) bytes += file.size();
  for (const QFileInfo& file : kept) {
    if (bytes <= kMostBytes) break;
    if (QFile::remove(file.absoluteFilePath())) bytes -= file.size();
  }
}

}  // namespace

void keepIn(const QString& folder) {
  QMutexLocker locked(&place().lock);
  place().folder = folder;
  place().pruned = false;
  place().keeping = true;
}

void stopKeeping() {
  QMutexLocker locked(&place().lock);
  place().keeping = false;
}

QString defaultFolder() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  return base.isEmpty() ? QString() : base + QStringLiteral("/vemba_pictures");
}

QImage find(const QString& key) {
  const QString folder = folderNow();
  if (folder.isEmpty()) return {};
  QFile file(fileFor(folder, key));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};
  struct stat status {};
  if (fstat(file.handle(), &status) != 0 || status.st_size < qint64(sizeof(Header))) return {};
  // The pixels are drawn straight from the file's pages in the page cache: read into the heap, every page
  // of a large shadow was a fresh page to fault in. The mapping outlives the file's name (a kept picture is
  // replaced by renaming a new file over it, or removed) and goes with the last copy of the image.
  const auto size = static_cast<size_t>(status.st_size);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.handle(), 0);
  if (mapped == MAP_FAILED) return {};
  struct Mapping {
    void* at;
    size_t size;
  };
  auto* mapping = new Mapping{mapped, size};
  const auto unmap = [](void* info) {
    auto* m = static_cast<Mapping*>(info);
    munmap(m->at, m->size);
    delete m;
  };
  Header header{};
  std::memcpy(&header, mapped, sizeof header);
  const auto format = static_cast<QImage::Format>(header.format);
  const qint64 rowBytes = (qint64(header.width) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || !keptFormat(format) || header.width < 1 ||
      header.height < 1 || header.width > kLargestSide || header.height > kLargestSide ||
      !(header.devicePixelRatio >= 1.0 / 16 && header.devicePixelRatio <= 16) || header.bytesPerLine != rowBytes ||
      status.st_size != qint64(sizeof header) + rowBytes * header.height) {
    unmap(mapping);
    return {};
  }
  // Read-only pixels: an image drawn on copies them first.
  QImage image(static_cast<const uchar*>(mapped) + sizeof header, static_cast<int>(header.width),
               static_cast<int>(header.height), static_cast<qsizetype>(rowBytes), format, unmap, mapping);
  if (image.isNull()) {
    unmap(mapping);
    return {};
  }
  image.setDevicePixelRatio(header.devicePixelRatio);
  image.setOffset(QPoint(header.offsetX, header.offsetY));
  return image;
}

bool holdsAny() {
  const QString folder = folderNow();
  if (folder.isEmpty()) return false;
  return !QDir(folder + QLatin1Char('/') + buildStamp()).isEmpty(QDir::Files | QDir::NoSymLinks);
}

void keep(const QString& key, const QImage& image) {
  QString folder;
  {
    QMutexLocker locked(&place().lock);
    if (place().keeping) folder = place().folder;
  }
  if (folder.isEmpty() || image.isNull() || !keptFormat(image.format()) || image.width() > kLargestSide ||
      image.height() > kLargestSide)
    return;
  prune(folder);
  const QString path = fileFor(folder, key);
  if (!QDir().mkpath(QFileInfo(path).path())) return;
  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.width = static_cast<quint32>(image.width());
  header.height = static_cast<quint32>(image.height());
  header.format = static_cast<quint32>(image.format());
  // Rows as a picture of this size has them, which is what find() reads: a picture cut in place from a
  // larger one (a reduced blur's) has longer rows.
  const qsizetype rowBytes = (qsizetype(image.width()) * image.depth() + 31) / 32 * 4;
  header.bytesPerLine = static_cast<quint32>(rowBytes);
  header.devicePixelRatio = image.devicePixelRatio();
  header.offsetX = image.offset().x();
  header.offsetY = image.offset().y();
  // Written whole or not at all: another process may be reading it.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(reinterpret_cast<const char*>(&header), sizeof header);
  if (rowBytes == image.bytesPerLine()) {
    file.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
  } else {
    for (int y = 0; y < image.height(); ++y)
      file.write(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes);
  }
  file.commit();
}

}  // namespace vemba::KeptPictures
