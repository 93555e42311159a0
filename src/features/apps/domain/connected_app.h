#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/utils/json.h"

namespace vemba {

enum class AccountGroup { personal, work };

namespace AccountGroups {
// Only the exact text "work" is work; anything else, absent included, is personal.
AccountGroup fromWire(const std::optional<QString>& wire);
QString wire(AccountGroup group);
QString label(AccountGroup group);
// The enumerator's name, as analytics reports it.
QString name(AccountGroup group);
}  // namespace AccountGroups

// One account through which a back-end app is connected.
struct AccountRef {
  QString id;
  QString address;
  AccountGroup group = AccountGroup::personal;

  static AccountRef fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AccountRef&) const = default;
};

// One app as the back-end lists it for the signed-in user; the slug names it.
struct ConnectedApp {
  QString slug;
  QString name;
  QString logo;  // empty: no logo address
  bool connected = false;
  std::optional<QString> accountId;
  std::optional<QString> account;  // the back-end's label of the connected account
  QList<AccountRef> accounts;

  static ConnectedApp fromJson(const Json& json);
  Json toJson() const;
  // "Connected", or "<n> accounts" from two on.
  QString connectedStatus() const;
  bool operator==(const ConnectedApp&) const = default;
};

struct AccountFallback {
  QString app;
  QString use;  // the id of the account that stands in for this one
  bool operator==(const AccountFallback&) const = default;
};

// One account of the user at an identity provider, with the back-end apps it serves.
struct Account {
  QString id;
  QString provider;
  QString address;
  AccountGroup group = AccountGroup::personal;
  bool groupConfirmed = true;
  QStringList apps;
  QList<AccountFallback> fallbacks;

  static Account fromJson(const Json& json);
  static QList<Account> listOf(const QList<Json>& items);
  bool operator==(const Account&) const = default;
};

size_t qHash(const AccountRef& ref, size_t seed = 0);
size_t qHash(const ConnectedApp& app, size_t seed = 0);
size_t qHash(const AccountFallback& fallback, size_t seed = 0);
size_t qHash(const Account& account, size_t seed = 0);

// The accounts serving `slug`, in order; when none lists it, one Google account per ref of the app.
QList<Account> accountsForApp(const QString& slug, const QList<Account>& accounts,
                              const std::optional<QList<AccountRef>>& refs = std::nullopt);

// Whether the account `accountId` now serves `toolkit`.
bool connectLanded(const QString& toolkit, const QString& accountId, const QList<Account>& accounts);

}  // namespace vemba
