/*
 * Lets code that needs preferences run in a test without touching the disk. The map is filled at
 * construction or through the setters, and a flag turns writes into errors. The platform class
 * wraps one such store, so a test can keep a pointer to it and inspect or break what the code
 * under test opened.
 */
#pragma once

#include <QMap>

#include <variant>

#include "core/platform/preference_store.h"

namespace vemba {

// The preference store for tests: values live in memory; writes can be made to fail.
class InMemoryPreferenceStore : public PreferenceStore {
public:
  using Value = PreferenceValue;

  InMemoryPreferenceStore() = default;
  explicit InMemoryPreferenceStore(QMap<QString, Value> values) : values_(std::move(values)) {}

  // While set, every write throws PreferenceStoreError and changes nothing.
  void setFailWrites(bool fail) { failWrites_ = fail; }
  // This is the live map, not a snapshot: the reference shows later writes and is valid as long as
  // the store exists.
  const QMap<QString, Value>& values() const { return values_; }

  std::optional<QString> getString(const QString& key) const override;
  std::optional<QStringList> getStringList(const QString& key) const override;
  std::optional<bool> getBool(const QString& key) const override;
  bool containsKey(const QString& key) const override { return values_.contains(key); }
  // QMap sorts its keys, so writing "b" and then "a" lists "a" first.
  QStringList keys() const override { return values_.keys(); }

  QCoro::Task<> setString(QString key, QString value) override;
  QCoro::Task<> setStringList(QString key, QStringList value) override;
  QCoro::Task<> setBool(QString key, bool value) override;
  QCoro::Task<> remove(QString key) override;

private:
  void write(const QString& key, std::optional<Value> value);

  QMap<QString, Value> values_;
  bool failWrites_ = false;
};

// Hands out one shared InMemoryPreferenceStore.
class InMemoryPreferenceStorePlatform : public PreferenceStorePlatform {
public:
  // The default argument is evaluated at each call, so platforms built without a store do not
  // share values; pass one pointer to two platforms to make them share.
  explicit InMemoryPreferenceStorePlatform(
      std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>())
      : store_(std::move(store)) {}

  const std::shared_ptr<InMemoryPreferenceStore>& store() const { return store_; }
  QCoro::Task<std::shared_ptr<PreferenceStore>> open() override;

private:
  std::shared_ptr<InMemoryPreferenceStore> store_;
};

}  // namespace vemba
