#include "ini_preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

#include "core/utils/json.h"

namespace vemba {
namespace {

const QString kStringTag = QStringLiteral("s:");
const QString kListTag = QStringLiteral("l:");
const QString kBoolTag = QStringLiteral("b:");

QString encodeKey(const QString& key) { return QString::fromLatin1(QUrl::toPercentEncoding(key)); }

QString decodeKey(const QString& stored) { return QUrl::fromPercentEncoding(stored.toLatin1()); }

QString encodeList(const QStringList& list) {
  Json array = Json::array();
  for (const auto& item : list) array.push_back(item.toStdString());
  return kListTag + QString::fromStdString(array.dump());
}

std::optional<QStringList> decodeList(const QString& text) {
  const std::string utf8 = text.toStdString();
  const Json array = Json::parse(utf8, nullptr, /*allow_exceptions=*/false);
  if (!array.is_array()) return std::nullopt;
  QStringList list;
  for (const auto& item : array) {
    if (!item.is_string()) return std::nullopt;
    list.append(QString::fromStdString(item.get<std::string>()));
  }
  return list;
}

// The file holds per-user caches (decks, drafts): readable and writable by its owner only. A new file
// is made so before anything is written into it; QSettings' replacement keeps the permissions.
void keepUserOnly(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString statusText(QSettings::Status status) {
  return status == QSettings::FormatError ? QStringLiteral("it is not a valid preferences file")
                                          : QStringLiteral("it cannot be accessed");
}

}  // namespace

std::shared_ptr<IniPreferenceStore> IniPreferenceStore::open(const QString& path) {
  const QFileInfo info(path);
  if (info.exists() && (!info.isFile() || !info.isReadable()))
    throw PreferenceStoreError(QStringLiteral("Cannot read the preferences file %1").arg(path));
  std::shared_ptr<IniPreferenceStore> store(new IniPreferenceStore(path));
  QSettings settings(path, QSettings::IniFormat);
  const QStringList stored = settings.allKeys();
  // QSettings also reports a file it can read but not write as an access error: that file still
  // opens, and its writes fail.
  const bool unreadable = settings.status() == QSettings::AccessError && info.exists() && !info.isReadable();
  if (settings.status() == QSettings::FormatError || unreadable)
    throw PreferenceStoreError(
        QStringLiteral("Cannot read the preferences file %1: %2").arg(path, statusText(settings.status())));
  for (const auto& storedKey : stored) {
    // Keys this store wrote never contain "/" (it is encoded); anything else is not ours.
    if (storedKey.contains(QLatin1Char('/'))) continue;
    const QVariant raw = settings.value(storedKey);
    if (raw.typeId() != QMetaType::QString) continue;
    const QString text = raw.toString();
    const QString key = decodeKey(storedKey);
    if (text.startsWith(kStringTag)) {
      store->values_.insert(key, text.mid(kStringTag.size()));
    } else if (text.startsWith(kBoolTag)) {
      store->values_.insert(key, text.mid(kBoolTag.size()) == QLatin1String("true"));
    } else if (text.startsWith(kListTag)) {
      if (auto list = decodeList(text.mid(kListTag.size()))) store->values_.insert(key, *list);
    }
  }
  return store;
}

std::optional<QString> IniPreferenceStore::getString(const QString& key) const {
  return typedPreference<QString>(values_, key);
}

std::optional<QStringList> IniPreferenceStore::getStringList(const QString& key) const {
  return typedPreference<QStringList>(values_, key);
}

std::optional<bool> IniPreferenceStore::getBool(const QString& key) const {
  return typedPreference<bool>(values_, key);
}

bool IniPreferenceStore::containsKey(const QString& key) const { return values_.contains(key); }

QStringList IniPreferenceStore::keys() const {
  QStringList out = values_.keys();
  out.sort();
  return out;
}

void IniPreferenceStore::write(const QString& key, const std::optional<Value>& value) {
  if (key.isEmpty()) throw PreferenceStoreError(QStringLiteral("A preference key cannot be empty"));
  const QFileInfo info(path_);
  // QSettings would replace a read-only file (it writes a new file and renames it over the old one).
  if (info.exists() && (!info.isFile() || !info.isWritable()))
    throw PreferenceStoreError(QStringLiteral("Cannot write the preferences file %1").arg(path_));
  if (!QDir().mkpath(info.absolutePath()))
    throw PreferenceStoreError(QStringLiteral("Cannot create the folder of %1").arg(path_));
  keepUserOnly(path_);
  {
    // A fresh QSettings per write: its status then tells about this write alone, and changes made
    // by another store on the same file are kept.
    QSettings settings(path_, QSettings::IniFormat);
    const QString storedKey = encodeKey(key);
    if (!value) {
      settings.remove(storedKey);
    } else if (const auto* text = std::get_if<QString>(&*value)) {
      settings.setValue(storedKey, kStringTag + *text);
    } else if (const auto* list = std::get_if<QStringList>(&*value)) {
      settings.setValue(storedKey, encodeList(*list));
    } else {
      settings.setValue(storedKey,
                        kBoolTag + (std::get<bool>(*value) ? QStringLiteral("true") : QStringLiteral("false")));
    }
    settings.sync();
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (settings.status() != QSettings::NoError)
      throw PreferenceStoreError(
          QStringLiteral("Cannot write the preferences file %1: %2").arg(path_, statusText(settings.status())));
  }
  if (value)
    values_.insert(key, *value);
  else
    values_.remove(key);
}

QCoro::Task<> IniPreferenceStore::setString(QString key, QString value) {
  write(key, Value(std::move(value)));
  co_return;
}

QCoro::Task<> IniPreferenceStore::setStringList(QString key, QStringList value) {
  write(key, Value(std::move(value)));
  co_return;
}

QCoro::Task<> IniPreferenceStore::setBool(QString key, bool value) {
  write(key, Value(value));
  co_return;
}

QCoro::Task<> IniPreferenceStore::remove(QString key) {
  write(key, std::nullopt);
  co_return;
}

PreferencesPlugin::PreferencesPlugin(QString path) : path_(path.isEmpty() ? defaultPath() : std::move(path)) {}

QString PreferencesPlugin::defaultPath() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  if (dir.isEmpty()) return {};
  return dir + QStringLiteral("/preferences.ini");
}

QCoro::Task<std::shared_ptr<PreferenceStore>> PreferencesPlugin::open() {
  if (!store_) {
    if (path_.isEmpty()) throw PreferenceStoreError(QStringLiteral("No configuration folder for the preferences"));
    store_ = IniPreferenceStore::open(path_);
  }
  // A copy: QCoro moves from an lvalue of another type given to co_return.
  co_return std::shared_ptr<PreferenceStore>(store_);
}

}  // namespace vemba
