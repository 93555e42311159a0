#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "core/utils/json.h"
#include "features/settings/domain/secret_store.h"

namespace vemba {

// A site on which the assistant's browser stays signed in.
struct SavedSession {
  QString id;
  QString site;  // the site's host
  SecretStore store = SecretStore::local;
  QDateTime savedAt;

  static SavedSession fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const SavedSession&) const = default;
};

// GET /v1/browser/sessions: the sign-ins with the server's switch, on unless the reply says false.
struct SavedSessions {
  bool enabled = true;
  QList<SavedSession> items;

  static SavedSessions fromJson(const Json& json);
  bool operator==(const SavedSessions&) const = default;
};

}  // namespace vemba
