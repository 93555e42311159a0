#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "core/utils/json.h"
#include "features/auth/domain/account_access.h"

namespace vemba {

// The account record of GET /v1/me.
struct AppUser {
  QString id;
  std::optional<QString> email;
  std::optional<QString> name;
  std::optional<QString> photoUrl;
  QDateTime createdAt;
  std::optional<QString> provider;
  std::optional<QString> phoneEnding;
  AccountAccess access;
  bool mailView = false;
  bool multiAccount = false;
  bool signInChoice = false;
  QStringList passwordSites;

  bool operator==(const AppUser&) const = default;

  static AppUser fromJson(const Json& json);
  Json toJson() const;
  // Whether a password sign-in is offered for a site the test accepts.
  bool offersPassword(const std::function<bool(const QString&)>& test) const;
};

size_t qHash(const AppUser& user, size_t seed = 0);

}  // namespace vemba
