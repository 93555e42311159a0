/*
 * Turns each discover call into one request on the shared API client. The DiscoverApi methods are
 * coroutines that take their arguments by value and copy the client pointer into a local, so a
 * request under way does not need the DiscoverApi that began it. DiscoverReporter starts report()
 * without waiting for it.
 */
#include "features/discover/data/discover_api.h"

#include <QUrl>

#include "core/async/fire_and_log.h"
#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

const QString kDiscover = QStringLiteral("/v1/discover");

}  // namespace

QString DiscoverApi::savedPath(const QString& id) {
  // A "/" inside the id becomes %2F and cannot split the segment. The encoded bytes are plain
  // ASCII, so fromLatin1 loses nothing.
  return kDiscover + QStringLiteral("/saved/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QCoro::Task<DiscoverFeed> DiscoverApi::feed() const {
  auto api = api_;
  Json reply = co_await api->getJson(kDiscover);
  co_return DiscoverFeed::fromJson(asJson(reply));
}

QCoro::Task<> DiscoverApi::save(QString id) const {
  auto api = api_;
  co_await api->putJson(savedPath(id));
}

QCoro::Task<> DiscoverApi::unsave(QString id) const {
  auto api = api_;
  co_await api->delete_(savedPath(id));
}

QCoro::Task<> DiscoverApi::report(QList<DiscoverEvent> events) const {
  auto api = api_;
  Json list = Json::array();
  for (const DiscoverEvent& e : events) list.push_back(e.toJson());
  Json body{{"events", std::move(list)}};
  co_await api->postJson(kDiscover + QStringLiteral("/events"), std::move(body));
}

void DiscoverReporter::report(DiscoverEvent event) const {
  // The endpoint takes a list, so the single event is wrapped in one.
  fireAndLog(api_->report({std::move(event)}), QStringLiteral("discover report"));
}

const Provider<std::shared_ptr<DiscoverApi>> discoverApiProvider = Provider<std::shared_ptr<DiscoverApi>>(
    "discoverApiProvider", [](Ref& ref) { return std::make_shared<DiscoverApi>(ref.watch(apiClientProvider)); });

const Provider<std::shared_ptr<DiscoverReporter>> discoverReporterProvider =
    Provider<std::shared_ptr<DiscoverReporter>>("discoverReporterProvider", [](Ref& ref) {
      return std::make_shared<DiscoverReporter>(ref.watch(discoverApiProvider));
    });

}  // namespace vemba
