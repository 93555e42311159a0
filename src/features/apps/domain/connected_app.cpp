/*
 * Turns the back-end's JSON about apps and accounts into plain value types, writes part of it
 * back, and answers lookups over the parsed lists. Nested lists are built by the element type's
 * own fromJson, and missing or malformed parts mostly end as empty values, not errors. The hash
 * overloads cover the same fields as the defaulted equality operators, so a new field belongs in
 * both. The lookups at the end compare ids and slugs exactly and keep no state between calls.
 */
#include "features/apps/domain/connected_app.h"

#include <QHashFunctions>

#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

std::string text(const QString& value) { return value.toStdString(); }

}  // namespace

AccountGroup AccountGroups::fromWire(const std::optional<QString>& wire) {
  // The comparison is case-sensitive, so "Work" gives personal. An absent value is tested first
  // because it must not be dereferenced.
  return wire && *wire == QLatin1String("work") ? AccountGroup::work : AccountGroup::personal;
}

QString AccountGroups::wire(AccountGroup group) {
  return group == AccountGroup::work ? QStringLiteral("work") : QStringLiteral("personal");
}

QString AccountGroups::label(AccountGroup group) {
  return group == AccountGroup::work ? QStringLiteral("Work") : QStringLiteral("Personal");
}

// Reuses the wire text, which equals the enumerator names, so changing wire() also changes what
// analytics receives.
QString AccountGroups::name(AccountGroup group) { return wire(group); }

AccountRef AccountRef::fromJson(const Json& json) {
  return AccountRef{
      .id = readString(json, "id"),
      .address = readString(json, "address"),
      .group = AccountGroups::fromWire(readStringOrNull(json, "group")),
  };
}

Json AccountRef::toJson() const {
  return Json{{"id", text(id)}, {"address", text(address)}, {"group", text(AccountGroups::wire(group))}};
}

ConnectedApp ConnectedApp::fromJson(const Json& json) {
  ConnectedApp app{
      .slug = readString(json, "slug"),
      .name = readString(json, "name"),
      .logo = readString(json, "logo"),
      .connected = readBool(json, "connected"),
      .accountId = readStringOrNull(json, "accountId"),
      .account = readStringOrNull(json, "account"),
      .accounts = {},
  };
  // The list is filled after the other fields and stays empty when the key is absent.
  if (json.is_object()) {
    if (auto it = json.find("accounts"); it != json.end())
      for (const Json& item : asJsonList(*it)) app.accounts.append(AccountRef::fromJson(item));
  }
  return app;
}

Json ConnectedApp::toJson() const {
  // An absent accountId is written as an explicit null, whereas an absent account or an empty
  // accounts list leaves its key out.
  Json out{{"slug", text(slug)},
           {"name", text(name)},
           {"logo", text(logo)},
           {"connected", connected},
           {"accountId", accountId ? Json(text(*accountId)) : Json()}};
  if (account) out["account"] = text(*account);
  if (!accounts.isEmpty()) {
    Json list = Json::array();
    for (const AccountRef& ref : accounts) list.push_back(ref.toJson());
    out["accounts"] = std::move(list);
  }
  return out;
}

QString ConnectedApp::connectedStatus() const {
  // The connected flag is not looked at, so a caller checks it first, as catalogRowState does. No
  // accounts at all also gives "Connected"; three give "3 accounts".
  if (accounts.size() < 2) return QStringLiteral("Connected");
  return QString::number(accounts.size()) + QStringLiteral(" accounts");
}

Account Account::fromJson(const Json& json) {
  Account account{
      .id = readString(json, "id"),
      .provider = readString(json, "provider"),
      .address = readString(json, "address"),
      .group = AccountGroups::fromWire(readStringOrNull(json, "group")),
      .groupConfirmed = readBool(json, "groupConfirmed", true),
      .apps = readStringListOrNull(json, "apps").value_or(QStringList()),
      .fallbacks = {},
  };
  if (json.is_object()) {
    // Only entries with non-empty strings for both app and use are kept; a bad one is skipped
    // without losing the rest.
    if (auto it = json.find("fallbacks"); it != json.end() && it->is_array()) {
      for (const Json& item : *it) {
        if (!item.is_object()) continue;
        // Reading a missing key from a const object is not allowed, hence the contains test. A
        // missing key becomes null and then fails the string check.
        const Json& app = item.contains("app") ? item["app"] : Json();
        const Json& use = item.contains("use") ? item["use"] : Json();
        if (!app.is_string() || !use.is_string()) continue;
        QString appText = QString::fromStdString(app.get<std::string>());
        QString useText = QString::fromStdString(use.get<std::string>());
        if (appText.isEmpty() || useText.isEmpty()) continue;
        account.fallbacks.append(AccountFallback{std::move(appText), std::move(useText)});
      }
    }
  }
  return account;
}

QList<Account> Account::listOf(const QList<Json>& items) {
  QList<Account> accounts;
  accounts.reserve(items.size());
  for (const Json& item : items) accounts.append(fromJson(item));
  return accounts;
}

size_t qHash(const AccountRef& ref, size_t seed) { return qHashMulti(seed, ref.id, ref.address, int(ref.group)); }

// Each optional is hashed with its has_value flag, so an absent text and an empty one feed
// different input to the hash, as equality also tells them apart.
size_t qHash(const ConnectedApp& app, size_t seed) {
  size_t accounts = qHashRange(app.accounts.begin(), app.accounts.end(), seed);
  return qHashMulti(seed, app.slug, app.name, app.logo, app.connected, app.accountId.value_or(QString()),
                    app.accountId.has_value(), app.account.value_or(QString()), app.account.has_value(), accounts);
}

size_t qHash(const AccountFallback& fallback, size_t seed) { return qHashMulti(seed, fallback.app, fallback.use); }

size_t qHash(const Account& account, size_t seed) {
  size_t apps = qHashRange(account.apps.begin(), account.apps.end(), seed);
  size_t fallbacks = qHashRange(account.fallbacks.begin(), account.fallbacks.end(), seed);
  return qHashMulti(seed, account.id, account.provider, account.address, int(account.group), account.groupConfirmed,
                    apps, fallbacks);
}

QList<Account> accountsForApp(const QString& slug, const QList<Account>& accounts,
                              const std::optional<QList<AccountRef>>& refs) {
  QList<Account> serving;
  for (const Account& account : accounts)
    if (account.apps.contains(slug)) serving.append(account);
  // An account that lists the slug wins over the refs, which are not mixed in. Without refs the
  // empty list is the answer.
  if (!serving.isEmpty() || !refs) return serving;
  for (const AccountRef& ref : *refs) {
    serving.append(Account{
        .id = ref.id,
        .provider = QStringLiteral("google"),
        .address = ref.address,
        .group = ref.group,
        .groupConfirmed = true,
        .apps = QStringList{slug},
        .fallbacks = {},
    });
  }
  return serving;
}

// Both conditions must hold for the same account: if accountId serves only "gmail" and another
// account serves "slack", asking for "slack" gives false.
bool connectLanded(const QString& toolkit, const QString& accountId, const QList<Account>& accounts) {
  for (const Account& account : accounts)
    if (account.id == accountId && account.apps.contains(toolkit)) return true;
  return false;
}

}  // namespace vemba
