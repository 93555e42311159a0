/*
 * Talks to the server's connection endpoints: methods build a path and, where needed, a JSON body,
 * await the API client and turn the reply into a typed value. A single connection or a chat
 * without an id ends in FormatError, while list() leaves out such items. Arguments are taken by
 * value and api_ is copied before the wait, so neither the caller's strings nor this object must
 * outlive the request.
 */
#include "features/connections/data/connections_api.h"

#include <QUrl>

#include "core/utils/format_error.h"
#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

const QString kConnections = QStringLiteral("/v1/connections");

Connection connectionOf(const Json& reply) {
  auto connection = Connection::tryParse(reply);
  if (!connection) throw FormatError("The server sent a connection without an id.");
  return *connection;
}

// A reply that is not an object, or has no such list, counts as an empty list and not as an error.
QStringList textsOf(const Json& reply, const char* key) {
  return reply.is_object() ? readStringListOrNull(reply, key).value_or(QStringList()) : QStringList();
}

}  // namespace

// Encoding keeps an id within one path segment: "a/b" becomes "a%2Fb".
QString ConnectionsApi::path(const QString& id) {
  return kConnections + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// An item that cannot be parsed is skipped, so one bad entry does not cost the user the whole
// list.
ConnectionList ConnectionsApi::listOf(const Json& reply) {
  ConnectionList list;
  list.categories = textsOf(reply, "categories");
  for (const Json& item : itemsOf(reply))
    if (auto c = Connection::tryParse(item)) list.items.append(*c);
  return list;
}

QCoro::Task<ConnectionList> ConnectionsApi::list() const {
  auto api = api_;
  Json reply = co_await api->getJson(kConnections);
  co_return listOf(reply);
}

QCoro::Task<ConnectionDetail> ConnectionsApi::get(QString id) const {
  auto api = api_;
  Json reply = co_await api->getJson(path(id));
  auto detail = ConnectionDetail::tryParse(reply);
  if (!detail) throw FormatError("The server sent a connection without an id.");
  co_return *detail;
}

QCoro::Task<Connection> ConnectionsApi::add(ConnectionDraft draft) const {
  auto api = api_;
  Json reply = co_await api->postJson(kConnections, draft.toJson());
  co_return connectionOf(reply);
}

QCoro::Task<Connection> ConnectionsApi::update(QString id, std::optional<ConnectionDraft> draft, Json fields) const {
  auto api = api_;
  Json body = draft ? draft->toJson() : Json::object();
  // The fields are laid over the draft and win on equal keys: a draft named "A" with the field
  // name "B" sends "B". Without a draft only the fields are sent.
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) body[it.key()] = it.value();
  Json reply = co_await api->patchJson(path(id), std::move(body));
  co_return connectionOf(reply);
}

QCoro::Task<> ConnectionsApi::remove(QString id) const {
  auto api = api_;
  co_await api->delete_(path(id));
}

QCoro::Task<Connection> ConnectionsApi::merge(QString id, QString from) const {
  auto api = api_;
  Json body = Json::object();
  body["from"] = from.toStdString();
  Json reply = co_await api->postJson(path(id) + QStringLiteral("/merge"), std::move(body));
  co_return connectionOf(reply);
}

QCoro::Task<std::optional<ConnectionActivity>> ConnectionsApi::log(QString id, QString request, QString summary) const {
  auto api = api_;
  Json body = Json::object();
  body["kind"] = "handoff";
  body["summary"] = summary.toStdString();
  body["request"] = request.toStdString();
  Json reply = co_await api->postJson(path(id) + QStringLiteral("/activity"), std::move(body));
  co_return ConnectionActivity::tryParse(reply);
}

QCoro::Task<std::optional<ConnectionActivity>> ConnectionsApi::setDismissed(QString activityId) const {
  auto api = api_;
  Json body = Json::object();
  body["dismissed"] = true;
  Json reply = co_await api->patchJson(
      kConnections + QStringLiteral("/activity/") + QString::fromLatin1(QUrl::toPercentEncoding(activityId)),
      std::move(body));
  co_return ConnectionActivity::tryParse(reply);
}

QCoro::Task<QString> ConnectionsApi::ask(QString id, QString text, QString clientId) const {
  auto api = api_;
  Json body = Json::object();
  body["text"] = text.toStdString();
  body["clientId"] = clientId.toStdString();
  // A repeated post carries the same clientId in its body, which is what allows the call to be
  // marked idempotent.
  Json reply = co_await api->postJson(path(id) + QStringLiteral("/ask"), std::move(body), ApiClient::kDefaultDeadline,
                                      /*idempotent=*/true);
  const Json conversation = asJson(reply).value("conversation", Json());
  const QString conversationId = readString(asJson(conversation), "id").trimmed();
  // A missing conversation, a missing id and an id of spaces all end here, so callers get a usable
  // id or an exception.
  if (conversationId.isEmpty()) throw FormatError("The server sent no chat for the request.");
  co_return conversationId;
}

QCoro::Task<QStringList> ConnectionsApi::addCategory(QString name) const {
  auto api = api_;
  Json body = Json::object();
  body["name"] = name.toStdString();
  Json reply = co_await api->postJson(kConnections + QStringLiteral("/categories"), std::move(body));
  // Gives the categories as the reply lists them, not just the added name.
  co_return textsOf(reply, "categories");
}

QCoro::Task<Json> ConnectionsApi::parse(QString text) const {
  auto api = api_;
  Json body = Json::object();
  body["text"] = text.toStdString();
  Json reply = co_await api->postJson(kConnections + QStringLiteral("/parse"), std::move(body));
  co_return asJson(std::move(reply));
}

const Provider<std::shared_ptr<ConnectionsApi>> connectionsApiProvider = Provider<std::shared_ptr<ConnectionsApi>>(
    "connectionsApiProvider", [](Ref& ref) { return std::make_shared<ConnectionsApi>(ref.watch(apiClientProvider)); });

}  // namespace vemba
