/*
 * Plays a places service: saved places that can be listed, added, changed and removed, search
 * suggestions, place details and location reports. handle() decides each answer from tables that
 * both transports share. Since ids are part of the path, each serveOn installs a `router_` that
 * registers one path for four methods, and route() calls it as new places and suggestions turn up.
 * The handlers capture `this` and the router refers to its transport, so both must outlive their
 * use.
 */
#include "support/places_backend.h"

#include <QUrl>

#include "core/utils/json_helpers.h"
#include "support/fake_backend.h"
#include "support/fake_http_client.h"

namespace vemba {
namespace {

const QString kPlaces = QStringLiteral("/v1/places");
const QString kDetails = QStringLiteral("/v1/maps/place/");

// An empty body and one that does not parse both become a JSON null, so bad input does not throw
// out of the request handler.
Json placesBody(const QByteArray& bytes) {
  if (bytes.isEmpty()) return Json();
  try {
    return Json::parse(bytes.toStdString());
  } catch (...) {
    return Json();
  }
}

PlacesBackend::Answer placesFailure(int status) {
  return {status, Json{{"error", {{"code", "failed"}, {"message", "The places service failed."}}}}};
}

std::string placesText(const QString& value) { return value.toStdString(); }

}  // namespace

// Both transports route on the decoded path, so ids are routed as they are.
void PlacesBackend::serveOn(FakeBackend& backend) {
  router_ = [this, &backend](const QString& path) {
    for (const char* method : {"GET", "POST", "PATCH", "DELETE"})
      backend.on(QByteArray(method), path, [this, method = QByteArray(method), path](const BackendRequest& r) {
        const Answer a = handle(method, path, r.query, placesBody(r.body));
        // A null body stands for a reply with a status alone, as in the 204 after a DELETE.
        BackendReply reply = a.body.is_null() ? BackendReply::status(a.status) : BackendReply::json(a.body, a.status);
        if (a.delay.count() > 0) reply.headDelay(a.delay);
        return reply;
      });
  };
  // Emptied first because route() skips paths it already knows: a place seeded before serveOn has
  // its path noted but not registered, and would stay unreachable. Working from the moved-out copy
  // also keeps the loop off the set that route() is filling.
  const QSet<QString> known = std::exchange(routed_, {});
  for (const QString& path : {QStringLiteral("/v1/location"), QStringLiteral("/v1/maps/search"), kPlaces}) route(path);
  for (const QString& path : known) route(path);
}

void PlacesBackend::serveOn(FakeHttpClient& http) {
  // Replaces the router of an earlier serveOn, so paths that appear from now on are registered
  // with this client alone.
  router_ = [this, &http](const QString& path) {
    for (const char* method : {"GET", "POST", "PATCH", "DELETE"})
      http.on(QByteArray(method), path, [this, method = QByteArray(method), path](const HttpRequest& r) {
        const Answer a = handle(method, path, QUrlQuery(r.url), placesBody(r.body));
        FakeHttpClient::Reply reply =
            a.body.is_null() ? FakeHttpClient::Reply::status(a.status) : FakeHttpClient::Reply::json(a.body, a.status);
        if (a.delay.count() > 0) reply.delay(a.delay);
        return reply;
      });
  };
  const QSet<QString> known = std::exchange(routed_, {});
  for (const QString& path : {QStringLiteral("/v1/location"), QStringLiteral("/v1/maps/search"), kPlaces}) route(path);
  for (const QString& path : known) route(path);
}

// Works before serveOn too: without a router the path is just remembered, and serveOn registers it
// later.
void PlacesBackend::route(const QString& path) {
  if (routed_.contains(path)) return;
  routed_.insert(path);
  if (router_) router_(path);
}

// Keeps an id the place brings and otherwise makes one such as "pl-3". Ids are not compared: of
// two places with the same id, handle() finds the first.
QString PlacesBackend::seed(Json place) {
  QString id = readString(place, "id");
  if (id.isEmpty()) {
    id = QStringLiteral("pl-%1").arg(++next_);
    place["id"] = placesText(id);
  }
  places_.append(place);
  route(kPlaces + u'/' + id);
  return id;
}

// "Home" has coordinates and a "placeId", "Office" has neither, so both kinds of saved place are
// there.
void PlacesBackend::seedUsual() {
  seed(Json{{"label", "Home"}, {"emoji", "🏠"}, {"address", "Flat 4B, 12th Main Road"}, {"area", "Indiranagar"},
            {"city", "Bengaluru"}, {"note", "Use Gate 2 and call security."}, {"isDefault", true},
            {"lat", 12.9719}, {"lng", 77.6412}, {"placeId", "g-home"}});
  seed(Json{{"label", "Office"}, {"emoji", "🏢"}, {"address", "22 MG Road"}, {"area", "Shivaji Nagar"},
            {"city", "Bengaluru"}, {"note", ""}, {"isDefault", false}});
}

void PlacesBackend::detailsFor(const QString& placeId, Json reply) {
  details_.insert(placeId, std::move(reply));
  route(kDetails + placeId);
}

// A failure set here lasts, and wins over a reply set with detailsFor for the same id.
void PlacesBackend::failDetails(const QString& placeId, int status) {
  detailFailures_.insert(placeId, status);
  route(kDetails + placeId);
}

Json PlacesBackend::placesList() const {
  Json items = Json::array();
  for (const Json& p : places_) items.push_back(p);
  // Raw entries follow the places in the list but are not part of `places_`, so PATCH and DELETE
  // do not find them.
  for (const Json& raw : raws_) items.push_back(raw);
  return Json{{"items", items}};
}

// For "cafe" and 2 this gives the id "s-cafe-2", the main text "cafe 2" and the description "cafe
// 2, Indiranagar, Bengaluru".
Json PlacesBackend::defaultSuggestion(const QString& query, int n) {
  const QString name = query + u' ' + QString::number(n);
  return Json{{"placeId", placesText(QStringLiteral("s-%1-%2").arg(query).arg(n))},
              {"description", placesText(name + QStringLiteral(", Indiranagar, Bengaluru"))},
              {"mainText", placesText(name)},
              {"secondaryText", "Indiranagar, Bengaluru"}};
}

PlacesBackend::Answer PlacesBackend::handle(const QByteArray& method, const QString& path, const QUrlQuery& query,
                                            const Json& body) {
  if (path == u"/v1/location" && method == "POST") {
    // Noted before the failure check, so a report that is refused is recorded as well.
    reports_.append(body);
    if (locationFailure_) return placesFailure(*locationFailure_);
    return {200, locationReply_};
  }
  if (path == u"/v1/maps/search" && method == "GET") {
    searches_.append(query);
    const QString q = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    Json reply = Json::object();
    // In a state other than on or off the reply has no "enabled" key at all.
    if (search_ == Search::on) reply["enabled"] = true;
    if (search_ == Search::off) reply["enabled"] = false;
    Json items = Json::array();
    // contains() tells a query set to have no suggestions, which gets an empty list, from one
    // never set, which gets eight made-up ones.
    if (suggestions_.contains(q)) {
      for (const Json& s : suggestions_.value(q)) items.push_back(s);
    } else {
      for (int n = 1; n <= 8; ++n) items.push_back(defaultSuggestion(q, n));
    }
    // The details paths are registered before the reply leaves, so a client can look up a
    // suggestion as soon as it has it.
    for (const Json& s : items) route(kDetails + readString(s, "placeId"));
    reply["suggestions"] = items;
    return {200, reply, delays_.value(q, std::chrono::milliseconds(0))};
  }
  if (path.startsWith(kDetails) && method == "GET") {
    const QString id = path.mid(kDetails.size());
    lookups_.append(Json{{"placeId", placesText(id)},
                         {"session", placesText(query.queryItemValue(QStringLiteral("session"), QUrl::FullyDecoded))}});
    if (detailFailures_.contains(id)) return placesFailure(detailFailures_.value(id));
    if (details_.contains(id)) return {200, details_.value(id)};
    return {200, Json{{"placeId", placesText(id)}, {"address", "3 12th Main Road"}, {"lat", 12.9784}, {"lng", 77.6408},
                      {"area", "Indiranagar"}, {"city", "Bengaluru"}}};
  }
  if (path == kPlaces) {
    // The list failure is not used up by a request, whereas take() removes a write failure, so a
    // repeated write gets past it.
    if (method == "GET") return listFailure_ ? placesFailure(*listFailure_) : Answer{200, placesList()};
    if (method == "POST") {
      if (failures_.contains(method)) return placesFailure(failures_.take(method));
      // A canned reply leaves `places_` as it was, so a later list does not show the new place.
      if (writeReply_) return {201, *writeReply_};
      Json place = body;
      // An id sent by the client is dropped, which makes seed() assign one; the reply then carries
      // it, as seed() appends the place last.
      place.erase("id");
      seed(place);
      return {201, places_.last()};
    }
  }
  if (path.startsWith(kPlaces + u'/')) {
    const QString id = path.mid(kPlaces.size() + 1);
    auto at = std::find_if(places_.begin(), places_.end(), [&id](const Json& p) { return readString(p, "id") == id; });
    // Tested before the place is looked for, so a scripted failure is spent even on an unknown id.
    if (failures_.contains(method)) return placesFailure(failures_.take(method));
    if (at == places_.end()) return placesFailure(404);
    if (method == "PATCH") {
      if (writeReply_) return {200, *writeReply_};
      // Merges top-level keys: fields not sent keep their value, and a null is stored as null
      // instead of removing the field.
      for (auto it = body.begin(); it != body.end(); ++it) (*at)[it.key()] = it.value();
      return {200, *at};
    }
    if (method == "DELETE") {
      // The path stays registered, so later requests for this id still arrive here and get a 404.
      places_.erase(at);
      return {204, Json()};
    }
  }
  return placesFailure(404);
}

}  // namespace vemba
