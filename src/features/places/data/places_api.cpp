/*
 * Sends the place requests through the shared API client and reads the replies as Place values.
 * Reading a list is lenient and leaves out entries that do not parse, while add() and update()
 * need a valid place back and throw through placeFrom(). Parameters are taken by value so that
 * they outlive the coroutine's suspensions.
 */
#include "features/places/data/places_api.h"

#include <QUrl>

#include "core/network/api_providers.h"
#include "core/utils/format_error.h"
#include "core/utils/json_helpers.h"

namespace vemba {

QString PlacesApi::path(const QString& id) {
  // Percent-encoding leaves dots as they are, so these two ids need their own check. A slash is
  // encoded: "a/b" becomes "a%2Fb" and stays one segment.
  if (id == u"." || id == u"..") throw FormatError("That place has an id no address can carry.");
  return QStringLiteral("/v1/places/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

Place PlacesApi::placeFrom(const Json& reply) {
  std::optional<Place> place = Place::tryParse(reply);
  if (!place) throw FormatError("The server sent a place without an id.");
  return *place;
}

QCoro::Task<QList<Place>> PlacesApi::list() const {
  const Json reply = co_await api_->getJson(QStringLiteral("/v1/places"));
  QList<Place> out;
  for (const Json& item : itemsOf(reply))
    if (std::optional<Place> place = Place::tryParse(item)) out.append(*place);
  co_return out;
}

QCoro::Task<Place> PlacesApi::add(PlaceDraft draft) const {
  const Json reply = co_await api_->postJson(QStringLiteral("/v1/places"), draft.toJson());
  co_return placeFrom(reply);
}

QCoro::Task<Place> PlacesApi::update(QString id, PlaceDraft draft) const {
  // Built before the request, so a refused id throws without anything being sent.
  const QString at = path(id);
  const Json reply = co_await api_->patchJson(at, draft.toJson());
  co_return placeFrom(reply);
}

QCoro::Task<> PlacesApi::remove(QString id) const {
  const QString at = path(id);
  co_await api_->delete_(at);
}

const Provider<std::shared_ptr<PlacesApi>> placesApiProvider = Provider<std::shared_ptr<PlacesApi>>(
    "placesApiProvider", [](Ref& ref) { return std::make_shared<PlacesApi>(ref.watch(apiClientProvider)); });

}  // namespace vemba
