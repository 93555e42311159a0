#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

#include <QCoro/QCoroTask>

#include "core/platform/platform_registry.h"

namespace vemba {

// What a store keeps under a key; each store holds these in its own map.
using PreferenceValue = std::variant<QString, QStringList, bool>;

// The value under `key` if it is of type T: a key of another type reads as missing.
template <class T, class Map>
std::optional<T> typedPreference(const Map& values, const QString& key) {
  auto it = values.constFind(key);
  if (it == values.cend() || !std::holds_alternative<T>(*it)) return std::nullopt;
  return std::get<T>(*it);
}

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
