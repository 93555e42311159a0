/*
 * Keeps preferences in a map of typed values. The setters and remove() all pass through write(),
 * where a simulated failure is raised, so one flag covers them all. The platform's open() hands
 * out the store it holds, so what one opener writes the next one reads.
 */
#include "support/in_memory_preference_store.h"

namespace vemba {

std::optional<QString> InMemoryPreferenceStore::getString(const QString& key) const {
  return typedPreference<QString>(values_, key);
}

std::optional<QStringList> InMemoryPreferenceStore::getStringList(const QString& key) const {
  return typedPreference<QStringList>(values_, key);
}

std::optional<bool> InMemoryPreferenceStore::getBool(const QString& key) const {
  return typedPreference<bool>(values_, key);
}

// No value means removal. The failure check comes before the map is touched, so the old entry
// survives a failed write.
void InMemoryPreferenceStore::write(const QString& key, std::optional<Value> value) {
  if (failWrites_) throw PreferenceStoreError(QStringLiteral("write failed (test)"));
  if (value)
    values_.insert(key, std::move(*value));
  else
    values_.remove(key);
}

QCoro::Task<> InMemoryPreferenceStore::setString(QString key, QString value) {
  // A throw from write() is caught in the coroutine's task, so the caller meets it on awaiting.
  write(key, Value(std::move(value)));
  co_return;
}

QCoro::Task<> InMemoryPreferenceStore::setStringList(QString key, QStringList value) {
  write(key, Value(std::move(value)));
  co_return;
}

QCoro::Task<> InMemoryPreferenceStore::setBool(QString key, bool value) {
  write(key, Value(value));
  co_return;
}

QCoro::Task<> InMemoryPreferenceStore::remove(QString key) {
  write(key, std::nullopt);
  co_return;
}

// A copy: QCoro moves from an lvalue of another type given to co_return.
QCoro::Task<std::shared_ptr<PreferenceStore>> InMemoryPreferenceStorePlatform::open() {
  co_return std::shared_ptr<PreferenceStore>(store_);
}

}  // namespace vemba
