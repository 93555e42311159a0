/*
 * Turns device registration, its removal and presence reports into calls on the API client.
 * Failures are not caught here, so they reach whoever awaits the task.
 */
#include "features/push/notifications_api.h"

#include <QUrl>

namespace vemba {

QCoro::Task<> NotificationsApi::registerDevice(QString locale, QString platform, QString token) const {
  const Json body{
      {"token", token.toStdString()}, {"platform", platform.toStdString()}, {"locale", locale.toStdString()}};
  co_await api_->postJson(QStringLiteral("/v1/devices"), body);
}

QCoro::Task<> NotificationsApi::unregisterDevice(QString token) const {
  // The token becomes one path segment, so its reserved characters must be encoded: "a:b/c" is
  // sent as "a%3Ab%2Fc" and the slash cannot split the path.
  co_await api_->delete_(QStringLiteral("/v1/devices/") + QString::fromLatin1(QUrl::toPercentEncoding(token)));
}

QCoro::Task<> NotificationsApi::reportPresence(bool foreground, QString platform, std::optional<QString> source,
                                               std::optional<QString> pushKind) const {
  // "source" and "pushKind" are left out entirely when not given, rather than sent as null.
  Json body{{"state", foreground ? "foreground" : "background"}};
  if (source) body["source"] = source->toStdString();
  if (pushKind) body["pushKind"] = pushKind->toStdString();
  body["platform"] = platform.toStdString();
  co_await api_->postJson(QStringLiteral("/v1/presence"), body);
}

const Provider<std::shared_ptr<NotificationsApi>> notificationsApiProvider =
    Provider<std::shared_ptr<NotificationsApi>>("notificationsApiProvider", [](Ref& ref) {
      return std::make_shared<NotificationsApi>(ref.watch(apiClientProvider));
    });

}  // namespace vemba
