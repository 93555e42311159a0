#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "core/utils/json.h"
#include "features/settings/domain/secret_store.h"

namespace vemba {

// A site password the assistant may type for the user. The password itself never comes back from the
// server and is never held here.
struct SavedPassword {
  QString id;
  QString site;
  QString username;
  QDateTime createdAt;
  SecretStore store = SecretStore::local;
  std::optional<QString> note;

  static SavedPassword fromJson(const Json& json);
  // "note" only when there is one.
  Json toJson() const;
  bool operator==(const SavedPassword&) const = default;
};

}  // namespace vemba
