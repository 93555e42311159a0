/*
 * Keeps connections, their categories and their activity in memory and serves them over HTTP for
 * tests. The list and category routes are registered at construction, but a connection's own
 * routes appear when it is seeded, and an activity entry's route when it is added. A POST from the
 * app goes through the same `seed` and `addActivity` that tests call directly, so both give the
 * same records. Handlers look records up by id at request time, which is why routes left behind by
 * a deleted connection answer 404.
 */
#include "support/connections_backend.h"

#include <QDateTime>

namespace vemba {

namespace {

BackendReply missing() {
  return BackendReply::json(Json{{"error", {{"code", "not_found"}, {"message", "No such connection"}}}}, 404);
}

}  // namespace

// The handlers here and in the later routes capture `this`, so this object must outlive any
// request to the back-end.
ConnectionsBackend::ConnectionsBackend(FakeBackend& backend) : backend_(backend) {
  backend_.on("GET", QStringLiteral("/v1/connections"), [this](const BackendRequest&) {
    Json items = Json::array();
    for (const Json& item : items_) items.push_back(item);
    Json categories = Json::array();
    for (const QString& c : categories_) categories.push_back(c.toStdString());
    return BackendReply::json(Json{{"categories", categories}, {"items", items}});
  });
  backend_.on("POST", QStringLiteral("/v1/connections"), [this](const BackendRequest& request) {
    Json body = request.json();
    if (!body.is_object()) return BackendReply::status(400);
    // A client cannot choose the id: dropping it makes `seed` generate one.
    body.erase("id");
    const QString id = seed(body);
    return BackendReply::json(*connection(id), 201);
  });
  backend_.on("POST", QStringLiteral("/v1/connections/categories"), [this](const BackendRequest& request) {
    const QString name = QString::fromStdString(request.json().value("name", std::string()));
    // An empty or known name changes nothing, yet the reply is still the full list, so repeating
    // the request does no harm.
    if (!name.isEmpty() && !categories_.contains(name)) categories_.append(name);
    Json categories = Json::array();
    for (const QString& c : categories_) categories.push_back(c.toStdString());
    return BackendReply::json(Json{{"categories", categories}});
  });
}

QString ConnectionsBackend::now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// One counter numbers connections and activity entries alike: a first connection "k1" is followed
// by entry "a2". New records go to the front, so the list is newest first. An explicit id is not
// checked for duplicates; lookups then find the later record.
QString ConnectionsBackend::seed(Json connection) {
  QString id = QString::fromStdString(connection.value("id", std::string()));
  if (id.isEmpty()) id = QStringLiteral("k%1").arg(++next_);
  connection["id"] = id.toStdString();
  if (!connection.contains("category")) connection["category"] = "Others";
  const QString category = QString::fromStdString(connection["category"].get<std::string>());
  if (!categories_.contains(category)) categories_.append(category);
  items_.prepend(connection);
  routeConnection(id);
  return id;
}

// Entries go in newest first. The connection's existence is not checked and its contact count is
// left alone; the POST route takes care of both.
QString ConnectionsBackend::addActivity(const QString& id, Json entry) {
  const QString entryId = QStringLiteral("a%1").arg(++next_);
  entry["id"] = entryId.toStdString();
  if (!entry.contains("createdAt")) entry["createdAt"] = now().toStdString();
  activity_[id].prepend(entry);
  backend_.on("PATCH", QStringLiteral("/v1/connections/activity/") + entryId,
              [this, id, entryId](const BackendRequest& request) {
                // Iterates by reference so that the merge changes the stored entry. Once the
                // connection is deleted its log is empty, and the PATCH falls through to 404.
                for (Json& e : activity_[id]) {
                  if (QString::fromStdString(e["id"].get<std::string>()) != entryId) continue;
                  const Json body = request.json();
                  for (auto it = body.begin(); it != body.end(); ++it) e[it.key()] = it.value();
                  return BackendReply::json(e);
                }
                return missing();
              });
  return entryId;
}

std::optional<Json> ConnectionsBackend::connection(const QString& id) const {
  for (const Json& item : items_)
    if (QString::fromStdString(item["id"].get<std::string>()) == id) return item;
  return std::nullopt;
}

QList<Json> ConnectionsBackend::activity(const QString& id) const { return activity_.value(id); }

QStringList ConnectionsBackend::ids() const {
  QStringList out;
  for (const Json& item : items_) out.append(QString::fromStdString(item["id"].get<std::string>()));
  return out;
}

// The connection must exist, as the optional is dereferenced unchecked; the GET route tests for it
// first.
Json ConnectionsBackend::detailOf(const QString& id) const {
  Json detail = *connection(id);
  Json entries = Json::array();
  for (const Json& e : activity_.value(id)) entries.push_back(e);
  detail["activity"] = entries;
  detail["routines"] = Json::array();
  return detail;
}

// Must run once the id is settled, because the id is part of each path and is captured by value.
void ConnectionsBackend::routeConnection(const QString& id) {
  const QString path = QStringLiteral("/v1/connections/") + id;
  backend_.on("GET", path, [this, id](const BackendRequest&) {
    return connection(id) ? BackendReply::json(detailOf(id)) : missing();
  });
  backend_.on("PATCH", path, [this, id](const BackendRequest& request) {
    const Json body = request.json();
    for (Json& item : items_) {
      if (QString::fromStdString(item["id"].get<std::string>()) != id) continue;
      // Members sent replace the stored ones whole; the rest stay untouched.
      for (auto it = body.begin(); it != body.end(); ++it) item[it.key()] = it.value();
      return BackendReply::json(item);
    }
    return missing();
  });
  backend_.on("DELETE", path, [this, id](const BackendRequest&) {
    const qsizetype before = items_.size();
    items_.removeIf([&id](const Json& item) { return QString::fromStdString(item["id"].get<std::string>()) == id; });
    activity_.remove(id);
    // A shrunken list is the sign that something was removed, so a second DELETE gives 404.
    return items_.size() < before ? BackendReply::status(204) : missing();
  });
  backend_.on("POST", path + QStringLiteral("/activity"), [this, id](const BackendRequest& request) {
    // Has to come before `addActivity`, which would otherwise start a log for an unknown id.
    if (!connection(id)) return missing();
    Json entry = request.json();
    const QString entryId = addActivity(id, entry);
    for (Json& item : items_)
      if (QString::fromStdString(item["id"].get<std::string>()) == id) {
        // A missing count is taken as 0, so the first logged contact makes it 1. The contact time
        // is the server's present time, even if the entry brings its own "createdAt".
        item["contactCount"] = item.value("contactCount", 0) + 1;
        item["lastContactedAt"] = now().toStdString();
      }
    // Reads the entry back because `addActivity` completed its own copy; the local `entry` lacks
    // the generated id.
    for (const Json& e : activity_.value(id))
      if (QString::fromStdString(e["id"].get<std::string>()) == entryId) return BackendReply::json(e, 201);
    return missing();
  });
  // The question is neither read nor stored; the conversation id follows from the connection's,
  // "k1" giving "chat-k1".
  backend_.on("POST", path + QStringLiteral("/ask"), [this, id](const BackendRequest&) {
    if (!connection(id)) return missing();
    return BackendReply::json(Json{{"conversation", {{"id", ("chat-" + id).toStdString()}}}});
  });
}

}  // namespace vemba
