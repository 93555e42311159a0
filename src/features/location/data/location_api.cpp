/*
 * Turns location calls into requests on a shared API client and the JSON replies into domain
 * values. Each request awaits the client, passes the reply through asJson and leaves the reading
 * of places to the domain's fromJson functions. Search and details both send the caller's session
 * text as a query parameter.
 */
#include "features/location/data/location_api.h"

#include <QLocale>
#include <QUrl>

#include "core/network/api_providers.h"
#include "core/utils/json_helpers.h"

namespace vemba {

ApiQuery LocationApi::searchQuery(const QString& query, const std::optional<GeoPoint>& near, const QString& session) {
  ApiQuery out{{QStringLiteral("q"), query}, {QStringLiteral("session"), session}};
  // Both coordinates go out or neither does; the accuracy of the point is not sent.
  if (near) {
    out.append({QStringLiteral("lat"), QString::number(near->lat, 'g', QLocale::FloatingPointShortest)});
    out.append({QStringLiteral("lng"), QString::number(near->lng, 'g', QLocale::FloatingPointShortest)});
  }
  return out;
}

QCoro::Task<std::optional<LivePlace>> LocationApi::report(GeoPoint point) const {
  const Json reply = co_await api_->postJson(QStringLiteral("/v1/location"), point.toJson());
  co_return LivePlace::fromJson(asJson(reply));
}

QCoro::Task<std::optional<QList<PlaceSuggestion>>> LocationApi::search(QString query, std::optional<GeoPoint> near,
                                                                       QString session) const {
  const ApiQuery parameters = searchQuery(query, near, session);
  const Json reply = co_await api_->getJson(QStringLiteral("/v1/maps/search"), parameters);
  const Json& object = asJson(reply);
  const auto enabled = object.find("enabled");
  // A flag that is missing or not a JSON boolean counts as off: "enabled": 1 gives nothing, while
  // true without "suggestions" gives an empty list.
  if (enabled == object.end() || !enabled->is_boolean() || !enabled->get<bool>()) co_return std::nullopt;
  QList<PlaceSuggestion> out;
  const auto suggestions = object.find("suggestions");
  if (suggestions != object.end())
    for (const Json& item : asJsonList(*suggestions)) out.append(PlaceSuggestion::fromJson(item));
  co_return out;
}

QCoro::Task<std::optional<PlaceDetails>> LocationApi::details(QString placeId, QString session) const {
  // "." and ".." are not segments of their own in an address: the path would name another endpoint.
  if (placeId == u"." || placeId == u"..") co_return std::nullopt;
  // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb" instead of adding a level
  // to the path.
  const QString path = QStringLiteral("/v1/maps/place/") + QString::fromLatin1(QUrl::toPercentEncoding(placeId));
  const ApiQuery query{{QStringLiteral("session"), session}};
  const Json reply = co_await api_->getJson(path, query);
  co_return PlaceDetails::fromJson(asJson(reply));
}

const Provider<std::shared_ptr<LocationApi>> locationApiProvider = Provider<std::shared_ptr<LocationApi>>(
    "locationApiProvider", [](Ref& ref) { return std::make_shared<LocationApi>(ref.watch(apiClientProvider)); });

}  // namespace vemba
