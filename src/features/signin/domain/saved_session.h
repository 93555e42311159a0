#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "core/utils/json.h"

namespace vemba {

// A sign-in the assistant's browser keeps for a site (GET /v1/browser/sessions).
struct SavedSession {
  QString id;
  QString site;  // the site's host
  QString store;
  QDateTime savedAt;
  bool operator==(const SavedSession&) const = default;
  // None without an id or a site.
  static std::optional<SavedSession> fromJson(const Json& json);
};

// The saved sign-ins with the server's switch: saving sign-ins is on unless the reply says false.
struct SavedSessions {
  bool enabled = true;
  QList<SavedSession> items;
  bool operator==(const SavedSessions&) const = default;
  static SavedSessions fromJson(const Json& json);
};

// A password the vault keeps for a site; the secret itself never reaches the app.
struct SavedPassword {
  QString id;
  QString site;
  QString username;
  bool operator==(const SavedPassword&) const = default;
};

}  // namespace vemba
