#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

#include <QCoro/QCoroTask>

#include "core/platform/platform_registry.h"

namespace vemba {

class PreferenceStoreError : public std::runtime_error {
public:
  explicit PreferenceStoreError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The key-value preference store: strings, string lists and booleans. Reads are synchronous
// (from the loaded copy); writes complete once persisted and throw PreferenceStoreError otherwise.
class PreferenceStore {
public:
  virtual ~PreferenceStore() = default;

  virtual std::optional<QString> getString(const QString& key) const = 0;
  virtual std::optional<QStringList> getStringList(const QString& key) const = 0;
  virtual std::optional<bool> getBool(const QString& key) const = 0;
  virtual bool containsKey(const QString& key) const = 0;
  virtual QStringList keys() const = 0;

  virtual QCoro::Task<> setString(QString key, QString value) = 0;
  virtual QCoro::Task<> setStringList(QString key, QStringList value) = 0;
  virtual QCoro::Task<> setBool(QString key, bool value) = 0;
  virtual QCoro::Task<> remove(QString key) = 0;
};

// The platform service that opens the store. Throws PreferenceStoreError when it cannot be opened.
class PreferenceStorePlatform : public PlatformPlugin {
public:
  virtual QCoro::Task<std::shared_ptr<PreferenceStore>> open() = 0;
};

}  // namespace vemba
