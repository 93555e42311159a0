/*
 * Turns calls about apps and accounts into single back-end requests and their JSON replies into
 * domain values. Each method builds its path, awaits the shared client and parses what comes back.
 * Where a 404 carries meaning, the method catches the failure, asks isNotFound and answers with
 * nothing; other failures are thrown on to the caller.
 */
#include "features/apps/data/apps_api.h"

#include <QUrl>

#include "core/network/api_exception.h"
#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

// Slashes are escaped too, so "a/b" becomes "a%2Fb" and cannot add a segment to the path.
QString encoded(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

}  // namespace

// An exception_ptr can only be inspected by rethrowing it. A null pointer, another exception type
// or another status gives false.
bool isNotFound(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    return e.statusCode() == 404;
  } catch (...) {
  }
  return false;
}

QString AppsApi::path(const QString& slug) { return QStringLiteral("/v1/apps/") + encoded(slug); }

// Reads leniently: a reply that is no object, or has no "waitlisted" array, gives an empty set.
// Items that are not strings are skipped and duplicates collapse.
QSet<QString> AppsApi::waitlistedOf(const Json& reply) {
  QSet<QString> ids;
  if (!reply.is_object()) return ids;
  auto it = reply.find("waitlisted");
  if (it == reply.end() || !it->is_array()) return ids;
  for (const Json& item : *it)
    if (item.is_string()) ids.insert(QString::fromStdString(item.get<std::string>()));
  return ids;
}

QCoro::Task<QList<ConnectedApp>> AppsApi::list() const {
  // The coroutine holds its own reference to the client, so the request can finish even if this
  // object is destroyed while it is suspended. For that reason no member is used after a co_await
  // here or in the methods below, and their arguments are taken by value.
  auto api = api_;
  Json reply = co_await api->getJson(QStringLiteral("/v1/apps"));
  QList<ConnectedApp> apps;
  for (const Json& item : itemsOf(reply)) apps.append(ConnectedApp::fromJson(item));
  co_return apps;
}

// Sends the same request as list() and reads another part of the reply, so calling both costs two
// round trips.
QCoro::Task<QSet<QString>> AppsApi::waitlisted() const {
  auto api = api_;
  Json reply = co_await api->getJson(QStringLiteral("/v1/apps"));
  co_return waitlistedOf(reply);
}

QCoro::Task<std::optional<ConnectedApp>> AppsApi::get(QString slug) const {
  auto api = api_;
  std::exception_ptr failure;
  try {
    Json reply = co_await api->getJson(path(slug));
    co_return ConnectedApp::fromJson(asJson(reply));
  } catch (...) {
    // The handler only stores the exception; the choice between nothing and a rethrow is made
    // after it. Errors thrown while parsing the reply take this route as well.
    failure = std::current_exception();
  }
  if (isNotFound(failure)) co_return std::nullopt;
  std::rethrow_exception(failure);
}

QCoro::Task<ConnectStart> AppsApi::connect(QString slug, bool another) const {
  auto api = api_;
  Json body = Json::object();
  // The key is sent only when true; otherwise the body is an empty object.
  if (another) body["another"] = true;
  Json reply = co_await api->postJson(path(slug) + QStringLiteral("/connect"), std::move(body));
  co_return ConnectStart{readBool(reply, "alreadyConnected"), readString(reply, "url")};
}

QCoro::Task<> AppsApi::disconnect(QString slug) const {
  auto api = api_;
  co_await api->delete_(path(slug));
}

QCoro::Task<> AppsApi::joinWaitlist(QString id) const {
  auto api = api_;
  co_await api->postJson(path(id) + QStringLiteral("/interest"));
}

// An empty list and no list are different answers: {"apps": []} gives an empty order, while a
// missing or malformed "apps" gives nothing. From ["gmail", 3, "slack"] the strings are kept in
// their order.
QCoro::Task<std::optional<QStringList>> AppsApi::priority() const {
  auto api = api_;
  std::exception_ptr failure;
  try {
    Json reply = co_await api->getJson(QStringLiteral("/v1/apps/priority"));
    if (!reply.is_object()) co_return std::nullopt;
    auto it = reply.find("apps");
    if (it == reply.end() || !it->is_array()) co_return std::nullopt;
    QStringList order;
    for (const Json& item : *it)
      if (item.is_string()) order.append(QString::fromStdString(item.get<std::string>()));
    co_return order;
  } catch (...) {
    failure = std::current_exception();
  }
  if (isNotFound(failure)) co_return std::nullopt;
  std::rethrow_exception(failure);
}

QCoro::Task<> AppsApi::reportShortcuts(QList<ShortcutEvent> events) const {
  auto api = api_;
  Json list = Json::array();
  for (const ShortcutEvent& e : events)
    list.push_back(Json{{"app", e.app.toStdString()}, {"kind", e.kind.toStdString()}, {"since", iso(e.since).toStdString()}});
  Json body = Json::object();
  body["events"] = std::move(list);
  // The default deadline is spelled out only to reach the last argument, which marks the request
  // as repeatable. An empty event list is still sent.
  co_await api->postJson(QStringLiteral("/v1/apps/shortcuts"), std::move(body), ApiClient::kDefaultDeadline, true);
}

QString AccountsApi::path(const QString& id) { return QStringLiteral("/v1/accounts/") + encoded(id); }

// A 404 gives nothing, which callers can tell apart from a user who has an empty account list.
QCoro::Task<std::optional<QList<Account>>> AccountsApi::list() const {
  auto api = api_;
  std::exception_ptr failure;
  try {
    Json reply = co_await api->getJson(QStringLiteral("/v1/accounts"));
    co_return Account::listOf(itemsOf(reply));
  } catch (...) {
    failure = std::current_exception();
  }
  if (isNotFound(failure)) co_return std::nullopt;
  std::rethrow_exception(failure);
}

QCoro::Task<Account> AccountsApi::setGroup(QString id, AccountGroup group) const {
  auto api = api_;
  Json body = Json::object();
  body["group"] = AccountGroups::wire(group).toStdString();
  Json reply = co_await api->patchJson(path(id), std::move(body));
  co_return Account::fromJson(asJson(reply));
}

QCoro::Task<> AccountsApi::disconnect(QString id) const {
  auto api = api_;
  co_await api->delete_(path(id));
}

QCoro::Task<> AccountsApi::useFallback(QString id, QString app, QString use) const {
  auto api = api_;
  Json body = Json::object();
  body["app"] = app.toStdString();
  body["use"] = use.toStdString();
  co_await api->postJson(path(id) + QStringLiteral("/fallbacks"), std::move(body));
}

// The id and the app are encoded separately, each as its own segment: "a1" and "x/y" give
// "/v1/accounts/a1/fallbacks/x%2Fy".
QCoro::Task<> AccountsApi::stopFallback(QString id, QString app) const {
  auto api = api_;
  co_await api->delete_(path(id) + QStringLiteral("/fallbacks/") + encoded(app));
}

const Provider<std::shared_ptr<AppsApi>> appsApiProvider = Provider<std::shared_ptr<AppsApi>>(
    "appsApiProvider", [](Ref& ref) { return std::make_shared<AppsApi>(ref.watch(apiClientProvider)); });

const Provider<std::shared_ptr<AccountsApi>> accountsApiProvider = Provider<std::shared_ptr<AccountsApi>>(
    "accountsApiProvider", [](Ref& ref) { return std::make_shared<AccountsApi>(ref.watch(apiClientProvider)); });

}  // namespace vemba
