/*
 * Turns typed calls into requests to the conversation endpoints, and the JSON replies into domain
 * records. The static body builders leave out an optional key that has no value, and chatBody
 * extends what sendBody builds. Each coroutine copies the client pointer before it first awaits
 * and uses only its own locals and parameters afterwards, so a request can finish even if this
 * object is destroyed meanwhile. Nothing is caught here, so an exception passes to whoever awaits
 * the task.
 */
#include "features/conversations/data/conversations_api.h"

#include <QUrl>

#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

std::string str(const QString& value) { return value.toStdString(); }

Json stringList(const QStringList& values) {
  Json list = Json::array();
  for (const QString& value : values) list.push_back(str(value));
  return list;
}

// The encoding also covers the slash, so an id such as "a/b" becomes "a%2Fb" and cannot add a path
// segment. The result is plain ASCII, which fromLatin1 converts without loss.
QString encoded(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

}  // namespace

QString ConversationsApi::path(const QString& id) { return QStringLiteral("/v1/conversations/") + encoded(id); }

Json ConversationsApi::sendBody(const QString& text, const QString& clientId, const std::optional<GeoPoint>& at,
                                const QStringList& mediaIds) {
  Json body{{"text", str(text)}, {"clientId", str(clientId)}};
  if (at) body["at"] = at->toJson();
  if (!mediaIds.isEmpty()) body["mediaIds"] = stringList(mediaIds);
  return body;
}

Json ConversationsApi::chatBody(const QString& text, const QString& clientId, const std::optional<GeoPoint>& at,
                                const QStringList& mediaIds, const std::optional<QString>& pillId) {
  // Starting from sendBody keeps the shared keys of both requests the same; a key added there
  // reaches new chats too.
  Json body = sendBody(text, clientId, at, mediaIds);
  if (pillId) body["pillId"] = str(*pillId);
  return body;
}

Json ConversationsApi::resolveBody(CardChoice choice, const std::optional<QString>& answer, bool save,
                                   const std::optional<QString>& username) {
  Json body{{"choice", str(wireValue(choice))}};
  if (answer) body["answer"] = str(*answer);
  // The key is present only for true; a false `save` leaves it out.
  if (save) body["save"] = true;
  // A username of blanks is left out and " ann " goes out as "ann", whereas `answer` above is sent
  // untouched even when it is empty.
  if (username && !username->trimmed().isEmpty()) body["username"] = str(username->trimmed());
  return body;
}

QCoro::Task<QList<Conversation>> ConversationsApi::list() const {
  auto api = api_;
  Json reply = co_await api->getJson(QStringLiteral("/v1/conversations"));
  QList<Conversation> out;
  for (const Json& item : itemsOf(reply)) out.append(Conversation::fromJson(item));
  co_return out;
}

QCoro::Task<Conversation> ConversationsApi::get(QString id) const {
  auto api = api_;
  Json reply = co_await api->getJson(path(id));
  co_return Conversation::fromJson(asJson(reply));
}

QCoro::Task<Conversation> ConversationsApi::rename(QString id, QString title) const {
  auto api = api_;
  Json body = Json::object();
  body["title"] = str(title);
  Json reply = co_await api->patchJson(path(id), std::move(body));
  co_return Conversation::fromJson(asJson(reply));
}

QCoro::Task<> ConversationsApi::deleteConversation(QString id) const {
  auto api = api_;
  co_await api->delete_(path(id));
}

QCoro::Task<MessageList> ConversationsApi::messages(QString id, std::optional<QDateTime> before) const {
  auto api = api_;
  ApiQuery query;
  query.append({QStringLiteral("limit"), QString::number(kPageSize)});
  // Without `before` the query carries the limit alone.
  if (before) query.append({QStringLiteral("before"), iso(*before)});
  Json reply = co_await api->getJson(path(id) + QStringLiteral("/messages"), query);
  std::vector<Message> out;
  for (const Json& item : itemsOf(reply)) out.push_back(Message::fromJson(item));
  co_return MessageList(std::move(out));
}

QCoro::Task<Message> ConversationsApi::send(QString id, QString text, QString clientId, std::optional<GeoPoint> at,
                                            QStringList mediaIds) const {
  auto api = api_;
  // The deadline is spelled out because the idempotent flag comes after it in the argument list.
  // stop and resolveCard do not set that flag.
  Json reply = co_await api->postJson(path(id) + QStringLiteral("/messages"), sendBody(text, clientId, at, mediaIds),
                                      ApiClient::kDefaultDeadline, /*idempotent=*/true);
  // A reply without "message" passes a null Json on to the parser. Checking with contains first
  // means the key is not looked up when it is missing.
  co_return Message::fromJson(asJson(asJson(reply).contains("message") ? reply["message"] : Json()));
}

QCoro::Task<NewChat> ConversationsApi::chat(QString text, QString clientId, std::optional<GeoPoint> at,
                                            QStringList mediaIds, std::optional<QString> pillId) const {
  auto api = api_;
  Json reply = co_await api->postJson(QStringLiteral("/v1/chat"), chatBody(text, clientId, at, mediaIds, pillId),
                                      ApiClient::kDefaultDeadline, /*idempotent=*/true);
  const Json& object = asJson(reply);
  // A named null lets both arms of the conditionals below be const lvalues, so the chosen record
  // is not copied and the null outlives the line that picks it. Either record may be missing
  // without affecting the other.
  const Json none;
  const Json& conversation = asJson(object.contains("conversation") ? object["conversation"] : none);
  const Json& message = asJson(object.contains("message") ? object["message"] : none);
  co_return NewChat{Conversation::fromJson(conversation), Message::fromJson(message)};
}

QCoro::Task<bool> ConversationsApi::stop(QString id) const {
  auto api = api_;
  Json reply = co_await api->postJson(path(id) + QStringLiteral("/stop"), Json::object());
  // The type checks must come before get<bool>, which expects a boolean. A reply of {"stopped":
  // "true"}, an empty object or a non-object all give false.
  co_return reply.is_object() && reply.contains("stopped") && reply["stopped"].is_boolean() &&
      reply["stopped"].get<bool>();
}

QCoro::Task<Message> ConversationsApi::resolveCard(QString messageId, CardChoice choice, std::optional<QString> answer,
                                                   bool save, std::optional<QString> username) const {
  auto api = api_;
  Json reply = co_await api->postJson(QStringLiteral("/v1/cards/") + encoded(messageId),
                                      resolveBody(choice, answer, save, username));
  co_return Message::fromJson(asJson(asJson(reply).contains("message") ? reply["message"] : Json()));
}

const Provider<std::shared_ptr<ConversationsApi>> conversationsApiProvider =
    Provider<std::shared_ptr<ConversationsApi>>("conversationsApiProvider", [](Ref& ref) {
      return std::make_shared<ConversationsApi>(ref.watch(apiClientProvider));
    });

}  // namespace vemba
