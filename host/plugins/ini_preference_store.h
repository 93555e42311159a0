#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

#include "core/platform/preference_store.h"

namespace vemba {

// The preference store in an INI file. Keys are stored percent-encoded, so any key text (with "/",
// spaces or other characters QSettings gives a meaning) comes back unchanged; each value carries its
// kind, so a string never reads back as a list or a boolean.
class IniPreferenceStore : public PreferenceStore {
public:
  // Reads the whole file; a missing file is an empty store. Throws PreferenceStoreError when the
  // file exists but cannot be read or parsed.
  static std::shared_ptr<IniPreferenceStore> open(const QString& path);

  const QString& path() const { return path_; }

  std::optional<QString> getString(const QString& key) const override;
  std::optional<QStringList> getStringList(const QString& key) const override;
  std::optional<bool> getBool(const QString& key) const override;
  bool containsKey(const QString& key) const override;
  QStringList keys() const override;

  QCoro::Task<> setString(QString key, QString value) override;
  QCoro::Task<> setStringList(QString key, QStringList value) override;
  QCoro::Task<> setBool(QString key, bool value) override;
  QCoro::Task<> remove(QString key) override;

private:
  using Value = PreferenceValue;

  explicit IniPreferenceStore(QString path) : path_(std::move(path)) {}
  // Writes one change to the file and only then to the loaded copy. Throws PreferenceStoreError.
  void write(const QString& key, const std::optional<Value>& value);

  QString path_;
  QHash<QString, Value> values_;
};

// The key-value preferences service: opens the store in "<config>/vemba/preferences.ini".
class PreferencesPlugin : public PreferenceStorePlatform {
public:
  // Empty: the user's configuration folder.
  explicit PreferencesPlugin(QString path = {});

  static QString defaultPath();

  // The same store on every call once opened.
  QCoro::Task<std::shared_ptr<PreferenceStore>> open() override;

private:
  QString path_;
  std::shared_ptr<IniPreferenceStore> store_;
};

}  // namespace vemba
