/*
 * Keeps each user's records in memory and answers list, create, change, delete and run requests on
 * them as a server would. Both serveOn() overloads register the same routes and hand each request
 * to handle(), which records it, works out the user, looks for a scripted fault and otherwise lets
 * answer() read or change the lists. The lambdas in serveOn() then turn the Answer into a reply, a
 * delay or a dropped connection for their own transport.
 */
#include "support/settings_backend.h"

#include <QDateTime>
#include <QUrl>

#include "core/async/clock.h"
#include "core/utils/json_helpers.h"
#include "support/fake_backend.h"
#include "support/fake_http_client.h"

namespace vemba {

namespace {

using List = SettingsBackend::List;

// serveOn() and answer() both walk this table, so a List value left out of it gets no routes. A
// new one also needs its path in collection() and its fields in created().
constexpr List kLists[] = {List::memories, List::routines, List::rules, List::passwords, List::sessions};

std::string settingsText(const QString& s) { return s.toStdString(); }

Json settingsError(const QString& message) {
  return Json{{"error", {{"code", "scripted"}, {"message", settingsText(message)}, {"requestId", "r-settings"}}}};
}

// A missing body counts as {}, so a POST without one creates a record of defaults. With exceptions
// off, broken JSON comes back as a discarded value, which fails is_object() and ends as a 400 in
// answer() instead of a throw.
Json parsedRequestBody(const QByteArray& body) {
  if (body.isEmpty()) return Json::object();
  return Json::parse(body.toStdString(), nullptr, false);
}

// Seeded records may be non-objects. They count as having an empty id, which no path can name
// because handle() skips empty segments.
QString idOf(const Json& record) { return record.is_object() ? readString(record, "id") : QString(); }

}  // namespace

SettingsBackend::Fault SettingsBackend::Fault::status(int status, QString message) {
  Fault f;
  f.status_ = status;
  f.message_ = std::move(message);
  return f;
}

SettingsBackend::Fault SettingsBackend::Fault::drop() {
  Fault f;
  f.drop_ = true;
  return f;
}

SettingsBackend::Fault SettingsBackend::Fault::delay(std::chrono::milliseconds delay) {
  Fault f;
  f.delay_ = delay;
  return f;
}

SettingsBackend::Fault SettingsBackend::Fault::reply(Json body) {
  Fault f;
  f.body_ = std::move(body);
  return f;
}

Json SettingsBackend::Received::json() const { return parsedRequestBody(body); }

QString SettingsBackend::collection(List list) {
  switch (list) {
    case List::memories: return QStringLiteral("memories");
    case List::routines: return QStringLiteral("routines");
    case List::rules: return QStringLiteral("rules");
    case List::passwords: return QStringLiteral("passwords");
    case List::sessions: return QStringLiteral("browser/sessions");
  }
  return {};
}

// Seeds go to the end of the list while records created by POST go to the front, so seeds are read
// back in the order they were added. An id already in the record is kept without a check for
// duplicates.
QString SettingsBackend::seed(List list, Json record, const QString& user) {
  QString id = idOf(record);
  if (record.is_object() && id.isEmpty()) {
    id = freshId(list);
    record["id"] = settingsText(id);
  }
  lists_[user][int(list)].append(std::move(record));
  return id;
}

// The first letter of the list's path plus a counter shared by all lists: a first memory gets m1
// and a rule after it r2. Routines and rules both start with r, and the shared counter keeps their
// fresh ids apart. The search covers this list for every user, since passwords_ is keyed by id
// without the user.
QString SettingsBackend::freshId(List list) {
  // Never one a test seeded by hand.
  for (;;) {
    const QString id = collection(list).left(1) + QString::number(++next_);
    bool taken = false;
    for (const auto& lists : std::as_const(lists_))
      for (const Json& r : lists.value(int(list))) taken = taken || idOf(r) == id;
    if (!taken) return id;
  }
}

void SettingsBackend::fault(const QByteArray& method, const QString& path, Fault fault, int times) {
  faults_.append(Scripted{method, path, std::move(fault), times});
}

QList<Json> SettingsBackend::items(List list, const QString& user) const {
  return lists_.value(user).value(int(list));
}

// Tells a record with no saved password (nothing) from one whose saved password is empty (an empty
// string).
std::optional<QString> SettingsBackend::password(const QString& id) const {
  if (!passwords_.contains(id)) return std::nullopt;
  return passwords_.value(id);
}

QList<SettingsBackend::Received> SettingsBackend::receivedTo(const QByteArray& method, const QString& path) const {
  QList<Received> out;
  for (const Received& r : received_)
    if (r.method == method && r.path == path) out.append(r);
  return out;
}

std::optional<SettingsBackend::Fault> SettingsBackend::takeFault(const QByteArray& method, const QString& path) {
  for (qsizetype i = 0; i < faults_.size(); ++i) {
    Scripted& s = faults_[i];
    const bool prefix = s.path.endsWith(u'*') && path.startsWith(s.path.chopped(1));
    if (s.method != method || (s.path != path && !prefix)) continue;
    Fault f = s.fault;
    // With times at 2, the first match leaves 1 and the second removes the entry; a negative count
    // is not lowered. The fault is copied out first because s refers into faults_.
    if (s.times > 0 && --s.times == 0) faults_.removeAt(i);
    return f;
  }
  return std::nullopt;
}

// The body must be an object, which answer() checks first, because value() throws on anything
// else. Only the members named here are taken from it, so a password sent along does not reach the
// record.
Json SettingsBackend::created(List list, const Json& body) {
  const QString now = iso(Clock::current().now());
  Json record = Json::object();
  switch (list) {
    case List::memories:
      record["text"] = body.value("text", Json(""));
      break;
    case List::routines:
      record["name"] = body.value("name", Json(""));
      record["instruction"] = body.value("instruction", Json(""));
      record["schedule"] = body.value("schedule", Json(""));
      record["timezone"] = "Asia/Kolkata";
      record["enabled"] = true;
      record["conversationId"] = nullptr;
      record["connectionId"] = body.value("connectionId", Json());
      record["lastRunAt"] = nullptr;
      record["nextRunAt"] = nullptr;
      break;
    case List::rules:
      record["action"] = body.value("action", Json(""));
      record["decision"] = body.value("decision", Json("ask"));
      break;
    case List::passwords:
      record["site"] = body.value("site", Json(""));
      record["username"] = body.value("username", Json(""));
      record["store"] = "local";
      break;
    case List::sessions: break;
  }
  record["createdAt"] = settingsText(now);
  return record;
}

SettingsBackend::Plain SettingsBackend::answer(const QByteArray& method, const QStringList& segments,
                                                const QString& user, const Json& body) {
  // segments: "v1", then the collection ("browser", "sessions" for the sign-ins), then an id and a verb.
  std::optional<List> list;
  int at = 2;
  for (List l : kLists) {
    const QStringList parts = collection(l).split(u'/');
    // "/v1/memories/m1" gives at = 2. "/v1/browser/sessions/b1" has a collection of two segments,
    // so at = 3; in both cases the id is the segment at that index.
    if (segments.mid(1, parts.size()) == parts) {
      list = l;
      at = 1 + int(parts.size());
    }
  }
  if (!list) return {404, settingsError(QStringLiteral("No such path"))};
  // A reference into lists_, made on first use for a new user. Nothing below may insert into
  // lists_ while it is held, as a rehash would leave it dangling.
  QList<Json>& records = lists_[user][int(*list)];
  const QString id = segments.value(at);
  const QString verb = segments.value(at + 1);
  auto find = [&records, &id]() -> Json* {
    for (Json& r : records)
      if (idOf(r) == id) return &r;
    return nullptr;
  };

  if (segments.size() == at) {
    if (method == "GET") {
      // The scripted reply is keyed by list alone, so it hides the records of every user. They
      // stay stored, and the other requests still work on them.
      if (listReplies_.contains(int(*list))) return {200, listReplies_.value(int(*list))};
      Json items = Json::array();
      for (const Json& r : records) items.push_back(r);
      Json reply = Json::object();
      if (*list == List::sessions && sessionsEnabled_) reply["enabled"] = *sessionsEnabled_;
      reply["items"] = items;
      return {200, reply};
    }
    if (method == "POST" && *list != List::sessions) {
      if (!body.is_object()) return {400, settingsError(QStringLiteral("Expected an object"))};
      const QString newId = freshId(*list);
      Json stored{{"id", settingsText(newId)}};
      const Json fields = created(*list, body);
      for (auto it = fields.begin(); it != fields.end(); ++it) stored[it.key()] = it.value();
      records.prepend(stored);
      if (*list == List::passwords) passwords_.insert(newId, readString(body, "password"));
      return {201, stored};
    }
    return {405, settingsError(QStringLiteral("Not allowed"))};
  }
  // Tested before the length check below, which would turn away the extra "run" segment. The
  // routine must exist even when a run reply is scripted, and its record is left unchanged.
  // Running r2 gives the conversation "conv-r2" by default.
  if (method == "POST" && *list == List::routines && verb == u"run" && segments.size() == at + 2) {
    if (!find()) return {404, settingsError(QStringLiteral("No such routine"))};
    if (runReply_) return {200, *runReply_};
    return {200, Json{{"conversationId", settingsText(QStringLiteral("conv-") + id)}, {"queued", true}}};
  }
  if (segments.size() != at + 1) return {404, settingsError(QStringLiteral("No such path"))};
  if (method == "DELETE") {
    // Deleting what is already gone succeeds: the request is repeatable.
    records.removeIf([&id](const Json& r) { return idOf(r) == id; });
    passwords_.remove(id);
    return {204, Json()};
  }
  if (method == "PATCH" && *list != List::rules && *list != List::sessions) {
    Json* record = find();
    if (!record) return {404, settingsError(QStringLiteral("That no longer exists."))};
    if (!body.is_object()) return {400, settingsError(QStringLiteral("Expected an object"))};
    for (auto it = body.begin(); it != body.end(); ++it) {
      // A new password goes to passwords_ and not into the record, so the reply below does not
      // carry it.
      if (*list == List::passwords && it.key() == "password") {
        passwords_.insert(id, readString(body, "password"));
        continue;
      }
      (*record)[it.key()] = it.value();
    }
    return {200, *record};
  }
  return {405, settingsError(QStringLiteral("Not allowed"))};
}

SettingsBackend::Answer SettingsBackend::handle(const QByteArray& method, const QString& encodedPath,
                                                const QByteArray& authorization, const QByteArray& body) {
  received_.append(Received{method, encodedPath, body});
  QString user = QStringLiteral("u1");
  const QByteArray token = authorization.startsWith("Bearer ") ? authorization.mid(7) : QByteArray();
  // "Bearer token-u2" selects the lists of u2; a missing header or another form of token falls
  // back to u1.
  if (token.startsWith("token-")) user = QString::fromUtf8(token.mid(6));
  QStringList segments;
  // Split first and decode after, so that an encoded slash inside an id does not start a new
  // segment.
  for (const QString& s : encodedPath.split(u'/', Qt::SkipEmptyParts))
    segments.append(QUrl::fromPercentEncoding(s.toUtf8()));
  Answer a;
  // Faults are matched on the decoded path, though received_ keeps the encoded one. A scripted
  // status, body or drop skips answer(), so the lists stay as they were; a delay still lets the
  // request take effect.
  std::optional<Fault> fault = takeFault(method, QUrl::fromPercentEncoding(encodedPath.toUtf8()));
  if (fault && fault->status_) {
    a.status = *fault->status_;
    a.body = settingsError(fault->message_);
  } else if (fault && fault->body_) {
    a.body = *fault->body_;
  } else if (!fault || !fault->drop_) {
    const Plain plain = answer(method, segments, user, parsedRequestBody(body));
    a.status = plain.status;
    a.body = plain.body;
  }
  // For a drop, the status still reads 200 and the body null, so a caller must look at the fault
  // before using either.
  a.fault = fault;
  return a;
}

// The handlers keep a pointer to this object, so it must live as long as the backend can call
// them.
void SettingsBackend::serveOn(FakeBackend& backend) {
  for (List list : kLists) {
    const QString base = QStringLiteral("/v1/") + collection(list);
    for (const char* method : {"GET", "POST", "PATCH", "DELETE"})
      for (const QString& path : {base, base + QStringLiteral("/*")})
        backend.on(QByteArray(method), path, [this, method = QByteArray(method)](const BackendRequest& r) {
          const Answer a = handle(method, r.encodedPath, r.header("authorization"), r.body);
          if (a.fault && a.fault->drop_) return BackendReply::raw(QByteArray());
          // A null body stands for no body, as after a DELETE. A JSON null scripted as a reply
          // therefore goes out as a bare status too.
          BackendReply reply = a.body.is_null() ? BackendReply::status(a.status) : BackendReply::json(a.body, a.status);
          if (a.fault && a.fault->delay_.count() > 0) reply.headDelay(a.fault->delay_);
          return reply;
        });
  }
}

void SettingsBackend::serveOn(FakeHttpClient& http) {
  for (List list : kLists) {
    const QString base = QStringLiteral("/v1/") + collection(list);
    for (const char* method : {"GET", "POST", "PATCH", "DELETE"})
      for (const QString& path : {base, base + QStringLiteral("/*")})
        http.on(QByteArray(method), path, [this, method = QByteArray(method)](const HttpRequest& r) {
          const Answer a = handle(method, r.url.path(QUrl::FullyEncoded), headerValue(r.headers, "Authorization"), r.body);
          // There is no real connection to close here, so a drop is reported as a transport
          // failure.
          if (a.fault && a.fault->drop_)
            return FakeHttpClient::Reply::fail(TransportErrorKind::other, QStringLiteral("Connection closed"));
          FakeHttpClient::Reply reply =
              a.body.is_null() ? FakeHttpClient::Reply::status(a.status) : FakeHttpClient::Reply::json(a.body, a.status);
          if (a.fault && a.fault->delay_.count() > 0) reply.delay(a.fault->delay_);
          return reply;
        });
  }
}

}  // namespace vemba
