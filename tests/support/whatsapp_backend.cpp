/*
 * Plays the server side of a chat link for tests, in memory: pairing by code, picking chats to
 * follow, newly found chats and avatars. Both serveOn overloads route the known paths into handle,
 * which records the request, moves the scripted link stages on by the current clock and then
 * answers from the shared state. Setters fill that state, and requests change it too, so a later
 * read shows what earlier ones did. Scripted failures are checked before a request changes the
 * link or the selection. Avatar keys must be known before serveOn, as their routes are built
 * there.
 */
#include "support/whatsapp_backend.h"

#include <QUrl>

#include "core/async/clock.h"
#include "core/utils/json_helpers.h"
#include "support/fake_backend.h"
#include "support/fake_http_client.h"

namespace vemba {

namespace {

const QString kWaLink = QStringLiteral("/v1/me/whatsapp/link");

std::string waText(const QString& s) { return s.toStdString(); }

// An empty body counts as {}, while malformed JSON gives a discarded value instead of throwing, so
// waKeysIn finds no keys in it.
Json waBody(const QByteArray& body) {
  if (body.isEmpty()) return Json::object();
  return Json::parse(body.toStdString(), nullptr, false);
}

// The key is percent-encoded to stay a single path segment: "a/b" becomes "a%2Fb".
QString waAvatarPath(const QString& key) {
  return kWaLink + QStringLiteral("/chats/") + QString::fromLatin1(QUrl::toPercentEncoding(key)) + QStringLiteral("/avatar");
}

QStringList waKeysIn(const Json& body) {
  QStringList keys;
  if (body.is_object() && body.contains("chatKeys") && body["chatKeys"].is_array())
    for (const Json& key : body["chatKeys"])
      if (key.is_string()) keys << QString::fromStdString(key.get<std::string>());
  return keys;
}

qint64 waNowMs() { return Clock::current().now().toMSecsSinceEpoch(); }

}  // namespace

WhatsAppBackend::Answer WhatsAppBackend::error(int status) {
  return {status, Json{{"error", {{"code", "scripted"}, {"message", "Scripted failure."}, {"requestId", "r1"}}}}, {}, {}};
}

// Merges into the link: fields not named keep their value, so each stage needs to list only what
// changes.
void WhatsAppBackend::setLink(const Json& fields) {
  for (const auto& [key, value] : fields.items()) link_[key] = value;
}

void WhatsAppBackend::addContact(const QString& key, const QString& name, std::optional<QString> number, int unread) {
  Json c{{"chatKey", waText(key)}, {"name", waText(name)}, {"kind", "contact"}, {"unread", unread}};
  c["number"] = number ? Json(waText(*number)) : Json(nullptr);
  chats_.append(c);
}

void WhatsAppBackend::addGroup(const QString& key, const QString& name, std::optional<int> members, int unread) {
  Json g{{"chatKey", waText(key)}, {"name", waText(name)}, {"kind", "group"}, {"unread", unread}};
  g["memberCount"] = members ? Json(*members) : Json(nullptr);
  chats_.append(g);
}

// Kept apart from chats_: following such a key raises the selectedChats count, but followedChats
// lists it only if addContact or addGroup added it as well.
void WhatsAppBackend::addNewChat(const QString& key, const QString& name, bool group, bool cook, int unread) {
  newChats_.append(Json{{"chatKey", waText(key)}, {"name", waText(name)}, {"kind", group ? "group" : "contact"}, {"cook", cook},
                        {"unread", unread}});
}

void WhatsAppBackend::setAvatar(const QString& key, QByteArray bytes, QByteArray contentType) {
  avatars_[key] = Answer{200, Json(), std::move(bytes), std::move(contentType)};
}

void WhatsAppBackend::setAvatarStatus(const QString& key, int status) { avatars_[key] = error(status); }

QList<WhatsAppBackend::Seen> WhatsAppBackend::requestsTo(const QByteArray& method, const QString& path) const {
  QList<Seen> out;
  for (const Seen& s : seen_)
    if (s.method == method && s.path == path) out.append(s);
  return out;
}

// Reads the link as the last request or setLink left it; stages that have fallen due since then
// show only after the next request.
QString WhatsAppBackend::status() const { return readString(link_, "status"); }

// Each stage's `after` counts from the pairing, not from the previous stage. With stages at 2 s
// and 5 s, a first request at 6 s applies both, in order. A stage not yet due holds back the ones
// behind it.
void WhatsAppBackend::advance() {
  if (!pairedAtMs_) return;
  while (stage_ < stages_.size() && waNowMs() - *pairedAtMs_ >= stages_[stage_].after.count()) {
    setLink(stages_[stage_].fields);
    ++stage_;
  }
}

Json WhatsAppBackend::chat(const Json& stored) const {
  Json c = stored;
  c["selected"] = followed_.contains(readString(stored, "chatKey"));
  return c;
}

// Follows the order of the selection, not of chats_; keys without a stored chat are skipped.
QList<Json> WhatsAppBackend::followedChats() const {
  QList<Json> out;
  for (const QString& key : followed_)
    for (const Json& c : chats_)
      if (readString(c, "chatKey") == key) out.append(chat(c));
  return out;
}

Json WhatsAppBackend::linkJson() const {
  Json link = link_;
  // A count set through setLink wins over the real size of the selection.
  if (!link.contains("selectedChats")) link["selectedChats"] = followed_.size();
  // Three cases: no "picked" field at all, the followed chats, or an empty list.
  if (picked_ != Picked::absent) {
    Json picked = Json::array();
    if (picked_ == Picked::present)
      for (const Json& c : followedChats()) picked.push_back(c);
    link["picked"] = picked;
  }
  if (!newChats_.isEmpty() && !link.contains("newChats")) link["newChats"] = newChats_.size();
  return link;
}

Json WhatsAppBackend::chatsPage(const QUrlQuery& query) const {
  const QString kind = query.queryItemValue(QStringLiteral("tab")) == u"groups" ? QStringLiteral("group") : QStringLiteral("contact");
  const QString q = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
  QList<Json> matching;
  for (const Json& c : chats_) {
    if (readString(c, "kind") != kind) continue;
    if (!q.isEmpty() && !readString(c, "name").contains(q, Qt::CaseInsensitive) && !readString(c, "number").contains(q))
      continue;
    matching.append(chat(c));
  }
  // The cursor is an offset into the matches, and a missing one reads as 0. With 5 matches and a
  // page size of 2, the pages start at 0, 2 and 4, with next "2", "4" and null.
  const int from = query.queryItemValue(QStringLiteral("cursor")).toInt();
  Json items = Json::array();
  for (int i = from; i < std::min<int>(from + pageSize_, matching.size()); ++i) items.push_back(matching[i]);
  Json page{{"items", items}, {"syncing", syncing_}};
  page["next"] = from + pageSize_ < matching.size() ? Json(std::to_string(from + pageSize_)) : Json(nullptr);
  return page;
}

// Uses up one scripted failure per call, so call it once per request and before changing state.
std::optional<WhatsAppBackend::Answer> WhatsAppBackend::actionFailure() {
  if (!actionFailure_ || actionFailures_ <= 0) return std::nullopt;
  --actionFailures_;
  return error(*actionFailure_);
}

WhatsAppBackend::Answer WhatsAppBackend::handle(const QByteArray& method, const QString& path, const QUrlQuery& query,
                                                const QByteArray& rawBody) {
  const Json body = waBody(rawBody);
  // Recorded before any check, so refused requests are seen too.
  seen_.append(Seen{method, path, query, body});
  if (notOffered_) return error(404);
  advance();
  if (path == kWaLink) {
    if (method == "GET") {
      if (rawLink_) return Answer{200, Json(), *rawLink_, "application/json"};
      return Answer{200, linkJson(), {}, {}};
    }
    if (auto failure = actionFailure()) return *failure;
    if (method == "POST") {
      // Restarts the script from its first stage. advance() has already run for this request, so
      // even a stage with no delay waits for the next one, and the link reads "pairing" until
      // then.
      pairedAtMs_ = waNowMs();
      stage_ = 0;
      const QString phone = readString(body, "phone");
      setLink(Json{{"status", "pairing"}, {"phone", waText(phone)}});
      // The counter gives each pairing its own code: WXYZ-1234 at 0, then WXYZ-1235.
      Json code{{"code", waText(QStringLiteral("WXYZ-%1").arg(1234 + codes_++))}, {"phone", waText(phone)}};
      if (codeLifetime_) code["expiresAt"] = waText(iso(Clock::current().now().addMSecs(codeLifetime_->count())));
      return Answer{200, code, {}, {}};
    }
    if (method == "DELETE") {
      // Replaces the whole link rather than merging, which drops fields left by earlier stages.
      // Resetting the pairing time stops stages still to come from changing the unlinked state.
      link_ = Json{{"status", "unlinked"}, {"linkedBefore", true}};
      followed_.clear();
      pairedAtMs_.reset();
      return Answer{204, Json(), {}, {}};
    }
  }
  if (path == kWaLink + QStringLiteral("/chats")) {
    if (method == "GET") {
      if (chatFailure_ && chatFailures_ > 0) {
        --chatFailures_;
        return error(*chatFailure_);
      }
      if (syncing_ && syncFailing_) return error(503);
      return Answer{200, chatsPage(query), {}, {}};
    }
    if (auto failure = actionFailure()) return *failure;
    QStringList keys = waKeysIn(body);
    // Keeps the first keys only: a, b, c with a limit of 2 follows a and b, and the answer lists
    // just those.
    if (keepAtMost_) keys = keys.mid(0, *keepAtMost_);
    followed_ = keys;
    Json items = Json::array();
    for (const Json& c : followedChats()) items.push_back(c);
    return Answer{200, Json{{"items", items}}, {}, {}};
  }
  if (path == kWaLink + QStringLiteral("/new")) {
    if (method == "GET") {
      Json items = Json::array();
      for (const Json& c : newChats_) items.push_back(c);
      return Answer{200, Json{{"items", items}}, {}, {}};
    }
    if (auto failure = actionFailure()) return *failure;
    // The keys sent replace the whole selection; they are not added to it.
    followed_ = waKeysIn(body);
    newChats_.clear();
    return Answer{200, Json{{"conversationId", "conv-wa"}}, {}, {}};
  }
  if (path == kWaLink + QStringLiteral("/new/dismiss")) {
    if (auto failure = actionFailure()) return *failure;
    newChats_.clear();
    return Answer{204, Json(), {}, {}};
  }
  if (path == kWaLink + QStringLiteral("/catchup")) return Answer{200, Json{{"conversationId", waText(catchUp_)}}, {}, {}};
  // Matches the path in encoded or decoded form, since routes are registered decoded while keys
  // are encoded in waAvatarPath.
  for (auto it = avatars_.cbegin(); it != avatars_.cend(); ++it)
    if (path == waAvatarPath(it.key()) || QUrl::fromPercentEncoding(waAvatarPath(it.key()).toUtf8()) == path) return it.value();
  return error(404);
}

QStringList WhatsAppBackend::paths() const {
  QStringList paths{kWaLink, kWaLink + QStringLiteral("/chats"), kWaLink + QStringLiteral("/new"),
                    kWaLink + QStringLiteral("/new/dismiss"), kWaLink + QStringLiteral("/catchup")};
  for (auto it = avatars_.cbegin(); it != avatars_.cend(); ++it) paths << waAvatarPath(it.key());
  return paths;
}

void WhatsAppBackend::serveOn(FakeBackend& backend) {
  for (const QString& path : paths())
    for (const char* method : {"GET", "POST", "PUT", "DELETE"})
      backend.on(QByteArray(method), QUrl::fromPercentEncoding(path.toUtf8()), [this, method = QByteArray(method)](const BackendRequest& r) {
        const Answer a = handle(method, r.path, r.query, r.body);
        // Tests for null, not empty: bytes that are empty but not null still go out with their
        // content type.
        if (!a.bytes.isNull()) return BackendReply::text(a.status, a.bytes, a.contentType);
        return a.body.is_null() ? BackendReply::status(a.status) : BackendReply::json(a.body, a.status);
      });
}

void WhatsAppBackend::serveOn(FakeHttpClient& http) {
  for (const QString& path : paths())
    for (const char* method : {"GET", "POST", "PUT", "DELETE"})
      http.on(QByteArray(method), QUrl::fromPercentEncoding(path.toUtf8()), [this, method = QByteArray(method)](const HttpRequest& r) {
        const Answer a = handle(method, r.url.path(), QUrlQuery(r.url), r.body);
        FakeHttpClient::Reply reply = !a.bytes.isNull() ? FakeHttpClient::Reply::text(a.status, a.bytes, a.contentType)
                                      : a.body.is_null() ? FakeHttpClient::Reply::status(a.status)
                                                         : FakeHttpClient::Reply::json(a.body, a.status);
        // The answer is already built here, so a delayed link read carries the state from when the
        // request was handled.
        if (method == "GET" && r.url.path() == kWaLink && linkDelay_.count() > 0) reply.delay(linkDelay_);
        return reply;
      });
}

}  // namespace vemba
