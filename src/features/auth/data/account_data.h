#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/platform/preference_store.h"

namespace vemba {

// The per-account data on this machine, and its forgetting.
class AccountData {
public:
  static inline const QString lastAccountKey = QStringLiteral("vemba.account.last");

  // `downloads`: the private folder of opened documents, emptied with the rest (none: left alone).
  explicit AccountData(std::shared_ptr<PreferenceStore> store, QString downloads = {})
      : store_(std::move(store)), downloads_(std::move(downloads)) {}

  // Every step runs even when one fails (each failure is logged): a leaving user's data must not
  // stay behind because of one stuck key.
  QCoro::Task<> forget(QString uid, bool deleted = false);
  // Records who is signed in now; forgets and gives the previous uid when it differs.
  QCoro::Task<std::optional<QString>> handOver(std::optional<QString> uid);

private:
  QCoro::Task<> removePrefix(QString prefix);
  QCoro::Task<> removeKey(QString key);

  std::shared_ptr<PreferenceStore> store_;
  QString downloads_;
};

// The per-account data over the preference store.
extern const Provider<std::shared_ptr<AccountData>> accountDataProvider;
// Forgets the previous account's data when another user (or nobody) is signed in; the root view
// keeps it alive for the whole run.
extern const Provider<void> accountJanitorProvider;

}  // namespace vemba
