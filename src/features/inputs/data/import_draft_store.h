#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/platform/preference_store.h"

namespace vemba {

struct ImportDraft {
  QString assistant;
  QStringList parts;
  bool operator==(const ImportDraft&) const = default;
};

// The pasted answer kept on this machine while the user works on it, per user. Sign-out and a
// change of user remove it with the account's other local data.
class ImportDraftStore {
public:
  ImportDraftStore(std::shared_ptr<PreferenceStore> store, std::optional<QString> uid)
      : store_(std::move(store)), uid_(std::move(uid)) {}

  static QString keyFor(const QString& uid) { return QStringLiteral("vemba.import.draft.") + uid; }

  // Whether a write can land anywhere (a user and an open store).
  bool available() const { return store_ && uid_; }
  std::optional<ImportDraft> read() const;
  // Completes once the store has written it; raises the store's failure.
  QCoro::Task<> write(ImportDraft draft) const;
  QCoro::Task<> clear() const;

private:
  std::shared_ptr<PreferenceStore> store_;
  std::optional<QString> uid_;
};

extern const Provider<std::shared_ptr<ImportDraftStore>> importDraftStoreProvider;

}  // namespace vemba
