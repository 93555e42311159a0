/*
 * Answers the connected-apps HTTP routes on a FakeBackend from records held in memory. The
 * constructor registers the fixed routes and setApp adds those of one slug, so a slug has routes
 * only once it has been set. Handlers read the members when a request arrives, so a later setter
 * call shows in the next reply. Disconnecting an app and visiting its consent page both change the
 * stored record and then emit it as a frame. The handlers capture `this`, so the object must live
 * for as long as the backend serves requests.
 */
#include "support/apps_backend.h"

namespace vemba {

namespace {

BackendReply notFound() {
  return BackendReply::json(Json{{"error", {{"code", "not_found"}, {"message", "Not found"}}}}, 404);
}

}  // namespace

AppsBackend::AppsBackend(FakeBackend& backend) : backend_(backend) {
  backend_.on("GET", QStringLiteral("/v1/apps"), [this](const BackendRequest&) { return BackendReply::json(list()); });
  backend_.on("GET", QStringLiteral("/v1/accounts"),
              [this](const BackendRequest&) { return BackendReply::json(Json{{"items", accounts_}}); });
  backend_.on("GET", QStringLiteral("/v1/inbox/controls"),
              [this](const BackendRequest&) { return BackendReply::json(controls_); });
  backend_.on("PUT", QStringLiteral("/v1/inbox/controls"), [this](const BackendRequest& request) {
    const Json body = request.json();
    // Takes only boolean values for keys the controls already have: {"money": true, "other": true,
    // "threads": 1} changes just "money". The reply is the full set, changed or not.
    if (body.is_object())
      for (auto it = body.begin(); it != body.end(); ++it)
        if (controls_.contains(it.key()) && it->is_boolean()) controls_[it.key()] = *it;
    return BackendReply::json(controls_);
  });
  backend_.on("GET", QStringLiteral("/v1/apps/priority"), [this](const BackendRequest&) {
    // Null, the state until setPriority is called, answers 404; an empty array answers 200 with no
    // apps.
    return priority_.is_null() ? notFound() : BackendReply::json(Json{{"apps", priority_}});
  });
  backend_.on("POST", QStringLiteral("/v1/apps/shortcuts"), [this](const BackendRequest& request) {
    reports_.append(request.json());
    return BackendReply::json(Json::object());
  });
}

QUrl AppsBackend::consentUrl(const QString& slug) const {
  return backend_.url(QStringLiteral("/consent/") + QString::fromLatin1(QUrl::toPercentEncoding(slug)));
}

void AppsBackend::setApp(const Json& app) {
  const QString slug = QString::fromStdString(app.value("slug", ""));
  // The first call for a slug fixes its place in the list; a later one replaces the record and
  // keeps the place.
  if (!apps_.contains(slug)) order_.append(slug);
  apps_.insert(slug, app);
  const QString path = QStringLiteral("/v1/apps/") + QString::fromLatin1(QUrl::toPercentEncoding(slug));
  backend_.on("GET", path, [this, slug](const BackendRequest&) {
    return apps_.contains(slug) ? BackendReply::json(apps_.value(slug)) : notFound();
  });
  backend_.on("DELETE", path, [this, slug](const BackendRequest&) {
    if (!apps_.contains(slug)) return notFound();
    apps_[slug]["connected"] = false;
    // Sent after the flag is changed, so the frame carries the disconnected record.
    emitFrame("app.updated", apps_.value(slug));
    return BackendReply::status(204);
  });
  backend_.on("POST", path + QStringLiteral("/connect"), [this, slug](const BackendRequest&) {
    if (!apps_.contains(slug)) return notFound();
    const bool connected = apps_.value(slug).value("connected", false);
    return BackendReply::json(Json{{"alreadyConnected", connected},
                                   {"url", connected ? "" : consentUrl(slug).toString().toStdString()}});
  });
  backend_.on("POST", path + QStringLiteral("/interest"), [this, slug](const BackendRequest&) {
    // Repeated interest in the same app leaves one entry.
    if (!waitlisted_.contains(slug)) waitlisted_.append(slug);
    return BackendReply::json(Json::object());
  });
  backend_.on("GET", QStringLiteral("/consent/") + QString::fromLatin1(QUrl::toPercentEncoding(slug)),
              [this, slug](const BackendRequest&) {
                // The user granted access at the connector: the app is connected from now on.
                apps_[slug]["connected"] = true;
                emitFrame("app.updated", apps_.value(slug));
                return BackendReply::text(200, "<html><body>You can close this window.</body></html>", "text/html");
              });
}

Json AppsBackend::list() const {
  Json items = Json::array();
  // Walks order_ because the map iterates by key, which would sort the apps by slug.
  for (const QString& slug : order_)
    if (apps_.contains(slug)) items.push_back(apps_.value(slug));
  Json waitlisted = Json::array();
  for (const QString& id : waitlisted_) waitlisted.push_back(id.toStdString());
  return Json{{"items", items}, {"waitlisted", waitlisted}};
}

void AppsBackend::emitFrame(const char* type, const Json& data) {
  // Counts up before use, so the first frame has seq 1.
  const QByteArray frame = QByteArray::fromStdString(Json{{"seq", ++seq_}, {"type", type}, {"data", data}}.dump());
  frames_.append(frame);
  backend_.pushEvent(frame);
}

}  // namespace vemba
