#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <optional>

#include "core/utils/json.h"

namespace vemba {

class FakeBackend;
class FakeHttpClient;

// The location and places part of a back-end, served on a FakeBackend (real loopback transport, real
// time) or a FakeHttpClient (virtual time): POST /v1/location, the map search and place details, and the
// saved places (list, add, edit, delete) held as records. Every request is recorded.
class PlacesBackend {
public:
  // What the search answers for "enabled".
  enum class Search { on, off, missing };

  void serveOn(FakeBackend& backend);
  void serveOn(FakeHttpClient& http);

  // Places. A seeded place gets an id ("pl-1", ...) when it has none; the id is returned.
  QString seed(Json place);
  // A default "Home" in Indiranagar (with coordinates) and an "Office" on MG Road (without).
  void seedUsual();
  QList<Json> places() const { return places_; }
  // GET /v1/places answers this status from now on (nothing: answers again).
  void failLists(std::optional<int> status) { listFailure_ = status; }
  // The next write of this kind (POST, PATCH or DELETE) answers this status.
  void failNext(const QByteArray& method, int status) { failures_.insert(method, status); }
  // POST and PATCH answer this body instead of the place.
  void replyToWrites(std::optional<Json> body) { writeReply_ = std::move(body); }
  // An item of the list as given (not a place, say).
  void appendRaw(Json item) { raws_.append(std::move(item)); }

  // Shares: the reply to POST /v1/location, or a failure status.
  void locationReply(Json reply) { locationReply_ = std::move(reply); }
  void failLocation(std::optional<int> status) { locationFailure_ = status; }
  // The bodies of the shares, in order.
  QList<Json> reports() const { return reports_; }

  // Search. By default every query finds eight places ("<query> 1" ... "<query> 8").
  void setSearch(Search search) { search_ = search; }
  void suggestionsFor(const QString& query, QList<Json> suggestions) { suggestions_.insert(query, suggestions); }
  // The search for `query` answers after this long (virtual or real time, as served).
  void delayFor(const QString& query, std::chrono::milliseconds delay) { delays_.insert(query, delay); }
  // Details of a place id; by default an address on 12th Main with numbers for coordinates.
  void detailsFor(const QString& placeId, Json reply);
  void failDetails(const QString& placeId, int status);
  QList<QUrlQuery> searches() const { return searches_; }
  // {"placeId", "session"} per details lookup.
  QList<Json> lookups() const { return lookups_; }

  struct Answer {
    int status = 200;
    Json body;
    std::chrono::milliseconds delay{0};
  };
  Answer handle(const QByteArray& method, const QString& path, const QUrlQuery& query, const Json& body);

private:
  void route(const QString& path);
  Json placesList() const;
  static Json defaultSuggestion(const QString& query, int n);

  std::function<void(const QString&)> router_;
  QSet<QString> routed_;
  QList<Json> places_;
  QList<Json> raws_;
  int next_ = 0;
  std::optional<int> listFailure_;
  QHash<QByteArray, int> failures_;
  std::optional<Json> writeReply_;
  Json locationReply_ = Json{{"hasLocation", true}, {"label", "Indiranagar"}, {"city", "Bengaluru"}, {"stale", false}};
  std::optional<int> locationFailure_;
  QList<Json> reports_;
  Search search_ = Search::on;
  QHash<QString, QList<Json>> suggestions_;
  QHash<QString, std::chrono::milliseconds> delays_;
  QHash<QString, Json> details_;
  QHash<QString, int> detailFailures_;
  QList<QUrlQuery> searches_;
  QList<Json> lookups_;
};

}  // namespace vemba
