/*
 * Plays the server side of phone calls for tests, holding records in memory and answering HTTP
 * routes from them. The constructor registers the routes; list, placing and inbound-number
 * requests are handled in place, while requests on a single call go through one shared handler.
 * Test setters and request handlers work on the same maps, so a change made by either shows in the
 * next reply. Request bodies are logged before a scripted refusal is looked at, so a test can see
 * what was sent even when it failed.
 */
#include "support/calls_backend.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>

#include "core/analytics/analytics_provider.h"
#include "core/network/api_providers.h"
#include "core/platform/shared_preferences_provider.h"
#include "features/auth/domain/auth_providers.h"
#include "support/in_memory_preference_store.h"
#include "support/recording_analytics.h"
#include "support/scripted_tokens.h"

namespace vemba {

namespace {

// An empty `code` leaves the "code" member out altogether, so the client then has just the status
// and the message to go by.
BackendReply error(int status, const QString& code) {
  Json body{{"error", {{"message", "refused"}}}};
  if (!code.isEmpty()) body["error"]["code"] = code.toStdString();
  return BackendReply::json(body, status);
}

bool running(const Json& call) {
  const std::string status = call.value("status", "");
  return status == "queued" || status == "ringing" || status == "in-progress";
}

}  // namespace

// The handlers capture `this` and read the members when a request arrives, so setters still take
// effect after construction, and this object must outlive any request to the back-end.
CallsBackend::CallsBackend(FakeBackend& backend) : backend_(backend) {
  backend_.on("GET", QStringLiteral("/v1/calls"), [this](const BackendRequest& request) {
    // The limit is recorded but not applied: the reply holds all the calls whatever was asked.
    limits_.append(request.query.queryItemValue(QStringLiteral("limit")));
    BackendReply reply = BackendReply::json(list());
    if (listDelay_.count() > 0) reply.headDelay(listDelay_);
    return reply;
  });
  backend_.on("POST", QStringLiteral("/v1/calls"), [this](const BackendRequest& request) {
    placed_.append(request.json());
    // The refusal is not used up by a request; placing keeps failing until `clearRefusal`. No
    // record is made and the counter stays put, so the first accepted call is still "placed-1".
    if (refusal_) return error(refusal_->first, refusal_->second);
    const Json body = request.json();
    // Nulls replace the finished-call defaults of `call`, so the new record reads as queued, with
    // no summary, end or duration yet.
    Json made = call(QStringLiteral("placed-%1").arg(++placedCount_),
                     {{"to", body.value("to", "")}, {"callerName", body.value("caller", "")}, {"status", "queued"},
                      {"summary", nullptr}, {"endedAt", nullptr}, {"durationSeconds", nullptr}, {"hasRecording", false},
                      {"startedAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()}});
    if (body.contains("note")) made["note"] = body["note"];
    setCall(made);
    return BackendReply::json(made);
  });
  backend_.on("GET", QStringLiteral("/v1/calls/inbound/number"), [this](const BackendRequest&) {
    if (!inbound_) return error(404, QStringLiteral("not_found"));
    return BackendReply::json(*inbound_);
  });
  backend_.on("PUT", QStringLiteral("/v1/calls/inbound/number"), [this](const BackendRequest& request) {
    savedNumbers_.append(request.json());
    if (numberRefusal_) return error(*numberRefusal_, QString());
    // Starts from the existing set-up so that its other members survive the save; with none, the
    // PUT creates one and the GET stops answering 404.
    Json setup = inbound_.value_or(Json::object());
    setup["phone"] = request.json().value("phone", "");
    setup.erase("suggested");
    inbound_ = setup;
    return BackendReply::json(Json{{"phone", setup["phone"]}});
  });
  backend_.on("GET", QStringLiteral("/v1/calls/*"), [this](const BackendRequest& r) { return onCall(r); });
  backend_.on("POST", QStringLiteral("/v1/calls/*"), [this](const BackendRequest& r) { return onCall(r); });
  backend_.on("DELETE", QStringLiteral("/v1/calls/*"), [this](const BackendRequest& r) { return onCall(r); });
  backend_.on("GET", QStringLiteral("/v1/conversations"), [this](const BackendRequest&) {
    return BackendReply::json(Json{{"items", chats_}});
  });
  backend_.on("POST", QStringLiteral("/v1/cards/*"), [this](const BackendRequest& request) {
    Json seen = request.json();
    // A body that is no object is replaced by an empty one, since the id is written into it next;
    // that id comes from the path and wins over one in the body.
    if (!seen.is_object()) seen = Json::object();
    seen["id"] = QUrl::fromPercentEncoding(request.encodedPath.mid(QStringLiteral("/v1/cards/").size()).toUtf8()).toStdString();
    resolved_.append(seen);
    return BackendReply::json(Json{{"message", {{"id", seen["id"]}, {"role", "assistant"}, {"text", ""}}}});
  });
}

// Each call builds new token, preference and analytics objects, so containers made from separate
// calls share nothing but the back-end.
std::vector<Override> CallsBackend::overrides() const {
  return {authTokenProvider.overrideWithValue(std::shared_ptr<AuthTokenProvider>(std::make_shared<ScriptedTokens>())),
          apiBaseUrlProvider.overrideWithValue(backend_.url().toString(QUrl::StripTrailingSlash)),
          sharedPreferencesProvider.overrideWithValue(std::shared_ptr<PreferenceStore>(std::make_shared<InMemoryPreferenceStore>())),
          analyticsProvider.overrideWithValue(std::shared_ptr<Analytics>(std::make_shared<RecordingAnalytics>())),
          currentUidProvider.overrideWith([](Ref&) { return std::optional<QString>(QStringLiteral("u1")); })};
}

// The defaults agree with each other: 09:05:00 to 09:06:35 is 95 seconds. Change one through
// `extra` and the others stay as they are.
Json CallsBackend::call(const QString& id, const Json& extra) {
  Json c{{"id", id.toStdString()},
         {"direction", "outbound"},
         {"to", "+91 98450 12345"},
         {"callerName", "Dr. Rao"},
         {"status", "completed"},
         {"summary", "Booked a table for two at eight."},
         {"durationSeconds", 95},
         {"hasRecording", true},
         {"startedAt", "2025-05-02T09:05:00Z"},
         {"endedAt", "2025-05-02T09:06:35Z"}};
  // Members are replaced whole, not merged deeply, and a null in `extra` is stored as null rather
  // than removing the member.
  for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
  return c;
}

// Builds the record without storing it; it reaches GET "/v1/conversations" once passed in an array
// to `setChats`.
Json CallsBackend::chat(const QString& id, const QString& callId, int needsYou, const QString& title) {
  return Json{{"id", id.toStdString()},       {"title", title.toStdString()},   {"kind", "call"},
              {"callId", callId.toStdString()}, {"needsYou", needsYou},         {"updatedAt", "2025-05-02T09:07:00Z"}};
}

void CallsBackend::setCall(const Json& call) { calls_.insert(QString::fromStdString(call.value("id", "")), call); }

void CallsBackend::setChats(const Json& chats) { chats_ = chats; }

// Bytes alone are not enough for a download: the call's "hasRecording" must be true as well.
void CallsBackend::setRecording(const QString& id, QByteArray bytes, QByteArray type) {
  recordings_.insert(id, {std::move(bytes), std::move(type)});
}

void CallsBackend::refusePlacing(int status, const QString& code) { refusal_ = QPair<int, QString>(status, code); }

// An unknown id starts from the defaults of `call`, so an update can also introduce a call. The
// record is stored before the frame is pushed, so a client that refetches on the event finds the
// new state. "seq" starts at 1 and rises by one per update.
QByteArray CallsBackend::update(const QString& id, const Json& changes) {
  Json c = calls_.value(id, call(id));
  for (auto it = changes.begin(); it != changes.end(); ++it) c[it.key()] = it.value();
  setCall(c);
  const QByteArray frame = QByteArray::fromStdString(Json{{"seq", ++seq_}, {"type", "call.updated"}, {"data", c}}.dump());
  backend_.pushEvent(frame);
  return frame;
}

Json CallsBackend::list() const {
  QList<Json> items = calls_.values();
  // Times are compared as text, which gives time order as long as they share one format, such as
  // "2025-05-02T09:05:00Z". Equal times keep the map's order, by id.
  std::stable_sort(items.begin(), items.end(), [](const Json& a, const Json& b) {
    return a.value("startedAt", "") > b.value("startedAt", "");
  });
  Json out = Json::array();
  for (const Json& item : items) out.push_back(item);
  return Json{{"items", out}};
}

// The id is checked before the action, so an unknown call gives 404 whatever was asked of it. What
// matches no branch ends in the 404 at the bottom.
BackendReply CallsBackend::onCall(const BackendRequest& request) {
  // "/v1/calls/<id>[/<what>]", the id one encoded segment.
  const QStringList parts = request.encodedPath.mid(QStringLiteral("/v1/calls/").size()).split(u'/');
  // Decoding comes after the split, so an encoded slash stays inside the id: "a%2Fb" is one
  // segment and becomes "a/b".
  const QString id = QUrl::fromPercentEncoding(parts.value(0).toUtf8());
  const QString what = parts.value(1);
  if (!calls_.contains(id)) return error(404, QStringLiteral("not_found"));
  // A copy: changes to it last only if `setCall` puts it back.
  Json c = calls_.value(id);
  if (request.method == "GET" && what.isEmpty()) return BackendReply::json(c);
  if (request.method == "GET" && what == u"recording") {
    // Counted before the checks, so fetches answered with 404 are included.
    ++recordingFetches_;
    if (!recordings_.contains(id) || !c.value("hasRecording", false)) return error(404, QStringLiteral("no_recording"));
    return BackendReply::text(200, recordings_.value(id).first, recordings_.value(id).second);
  }
  if (request.method == "POST" && what == u"answer") {
    const Json body = request.json();
    answers_.append(Json{{"id", id.toStdString()}, {"text", body.value("text", "")}});
    // A missing "pendingQuestion" counts the same as a null one. Clearing it below means a second
    // answer to the same question gets 409, though its text is still logged.
    if (!running(c) || c.value("pendingQuestion", Json()).is_null()) return error(409, QStringLiteral("not_waiting"));
    c["pendingQuestion"] = nullptr;
    setCall(c);
    return BackendReply::json(c);
  }
  // Stands before both delete branches, so neither a running call nor its recording can be
  // removed.
  if (request.method == "DELETE" && running(c)) return error(409, QStringLiteral("call_in_progress"));
  if (request.method == "DELETE" && what.isEmpty()) {
    calls_.remove(id);
    // Set on the copy after removal: the reply shows "deleted", while a later GET gives 404.
    c["status"] = "deleted";
    return BackendReply::json(c);
  }
  if (request.method == "DELETE" && what == u"recording") {
    if (!c.value("hasRecording", false)) return error(404, QStringLiteral("no_recording"));
    c["hasRecording"] = false;
    recordings_.remove(id);
    setCall(c);
    return BackendReply::json(c);
  }
  return error(404, QStringLiteral("not_found"));
}

}  // namespace vemba
