/*
 * Each method makes at most one request to the linked account's endpoints and turns the JSON reply
 * into domain types. The methods do not depend on each other; they share the API client and kPath.
 * Parameters of the coroutines are taken by value, so they live in the coroutine frame and a
 * caller's temporary may end before the reply comes.
 */
#include "features/whatsapp/data/whatsapp_link_api.h"

#include <QUrl>

#include "core/network/api_exception.h"
#include "core/network/api_providers.h"
#include "core/utils/json_helpers.h"
#include "features/apps/data/apps_api.h"

namespace vemba {

namespace {

// The body shared by saveChats() and addNew(). An empty list is sent as an empty array, not left
// out.
Json keysBody(const QStringList& chatKeys) {
  Json keys = Json::array();
  for (const QString& key : chatKeys) keys.push_back(key.toStdString());
  return Json{{"chatKeys", std::move(keys)}};
}

// Keeps the order of the reply.
QList<WaChat> chatsOf(const Json& reply) {
  QList<WaChat> chats;
  for (const Json& item : itemsOf(reply)) chats.append(WaChat::fromJson(item));
  return chats;
}

}  // namespace

QCoro::Task<WhatsAppLink> WhatsAppLinkApi::status() const {
  // Copied into the coroutine frame so that the client survives the await even when this object is
  // destroyed meanwhile. The other requests do the same.
  auto api = api_;
  const Json reply = co_await api->getJson(kPath);
  co_return WhatsAppLink::fromJson(asJson(reply));
}

QCoro::Task<WaPairCode> WhatsAppLinkApi::pair(QString phone) const {
  auto api = api_;
  Json body{{"phone", phone.toStdString()}};
  const Json reply = co_await api->postJson(kPath, std::move(body));
  co_return WaPairCode::fromJson(reply);
}

QCoro::Task<> WhatsAppLinkApi::unlink() const {
  auto api = api_;
  co_await api->delete_(kPath);
}

QCoro::Task<WaChatPage> WhatsAppLinkApi::chats(WaTab tab, std::optional<QString> cursor, QString q) const {
  auto api = api_;
  ApiQuery query{{QStringLiteral("tab"), WaTabs::name(tab)}};
  if (!q.isEmpty()) query.append({QStringLiteral("q"), q});
  // A first page goes without the parameter. A cursor that is present but empty is still sent,
  // unlike an empty `q`.
  if (cursor) query.append({QStringLiteral("cursor"), *cursor});
  const Json reply = co_await api->getJson(kPath + QStringLiteral("/chats"), std::move(query));
  co_return WaChatPage::fromJson(reply);
}

QCoro::Task<QList<WaChat>> WhatsAppLinkApi::saveChats(QStringList chatKeys) const {
  auto api = api_;
  Json body = keysBody(chatKeys);
  const Json reply = co_await api->putJson(kPath + QStringLiteral("/chats"), std::move(body));
  co_return chatsOf(reply);
}

QCoro::Task<QList<WaChat>> WhatsAppLinkApi::newChats() const {
  auto api = api_;
  const Json reply = co_await api->getJson(kPath + QStringLiteral("/new"));
  co_return chatsOf(reply);
}

QCoro::Task<QString> WhatsAppLinkApi::addNew(QStringList chatKeys) const {
  auto api = api_;
  Json body = keysBody(chatKeys);
  const Json reply = co_await api->postJson(kPath + QStringLiteral("/new"), std::move(body));
  co_return readString(reply, "conversationId");
}

// The reply's content is ignored; only a failure reaches the caller.
QCoro::Task<> WhatsAppLinkApi::dismissNew() const {
  auto api = api_;
  co_await api->postJson(kPath + QStringLiteral("/new/dismiss"));
}

std::optional<QString> WhatsAppLinkApi::avatarPath(const QString& chatKey) {
  // Percent-encoding leaves dots as they are, so "." and ".." have to be refused here. An empty
  // key would leave an empty path segment.
  if (chatKey.isEmpty() || chatKey == u"." || chatKey == u"..") return std::nullopt;
  // Encoding also covers the slash: the key "a/b" becomes "a%2Fb" and stays one segment. The
  // encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing.
  return kPath + QStringLiteral("/chats/") + QString::fromLatin1(QUrl::toPercentEncoding(chatKey)) +
         QStringLiteral("/avatar");
}

QCoro::Task<std::optional<QByteArray>> WhatsAppLinkApi::avatar(QString chatKey) const {
  auto api = api_;
  const std::optional<QString> path = avatarPath(chatKey);
  // A key without a usable path ends here, with no request made.
  if (!path) co_return std::nullopt;
  // Just ApiException is caught, so that a lost connection is not mistaken for a chat without a
  // picture.
  try {
    QByteArray bytes = co_await api->getBytes(*path);
    co_return bytes;
  } catch (const ApiException&) {
  }
  co_return std::nullopt;
}

QCoro::Task<QString> WhatsAppLinkApi::catchUp() const {
  auto api = api_;
  const Json reply = co_await api->postJson(kPath + QStringLiteral("/catchup"));
  co_return readString(reply, "conversationId");
}

bool waNotOffered(const std::exception_ptr& error) { return isNotFound(error); }

const Provider<std::shared_ptr<WhatsAppLinkApi>> whatsAppLinkApiProvider = Provider<std::shared_ptr<WhatsAppLinkApi>>(
    "whatsAppLinkApiProvider", [](Ref& ref) { return std::make_shared<WhatsAppLinkApi>(ref.watch(apiClientProvider)); });

}  // namespace vemba
