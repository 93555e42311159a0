/*
 * Lists and deletes saved sessions over HTTP through the shared ApiClient.
 */
#include "features/signin/data/sign_in_apis.h"

#include <QUrl>


namespace vemba {

namespace {

// Encodes the id as one path segment: "a/b" becomes "a%2Fb".
QString segment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

}  // namespace

QCoro::Task<SavedSessions> SavedSessionsApi::list() const {
  // The local copy keeps the client alive while the coroutine is suspended, even if this object
  // goes away.
  auto api = api_;
  const Json reply = co_await api->getJson(QStringLiteral("/v1/browser/sessions"));
  co_return SavedSessions::fromJson(reply);
}

QCoro::Task<> SavedSessionsApi::remove(QString id) const {
  auto api = api_;
  co_await api->delete_(QStringLiteral("/v1/browser/sessions/") + segment(id));
}

const Provider<std::shared_ptr<SavedSessionsApi>> savedSessionsApiProvider =
    Provider<std::shared_ptr<SavedSessionsApi>>("savedSessionsApiProvider", [](Ref& ref) {
      return std::make_shared<SavedSessionsApi>(ref.watch(apiClientProvider));
    });

}  // namespace vemba
