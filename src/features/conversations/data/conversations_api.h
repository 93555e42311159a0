/*
 * Declares the calls that list, read, change and extend conversations over HTTP. The class holds
 * only a shared client and its calls are const, so several can be in flight on one instance. The
 * coroutines take their arguments by value, which keeps them alive in the coroutine frame across
 * each suspension; the static helpers finish before they return and can take references. Those
 * helpers need no instance, so paths and bodies can be built without a client.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_client.h"
#include "core/network/api_providers.h"
#include "core/utils/json.h"
#include "features/conversations/domain/conversation.h"
#include "features/conversations/domain/message.h"
#include "features/conversations/domain/message_list.h"
#include "features/location/domain/geo_point.h"

namespace vemba {

// Both records come from the single reply to chat, so the caller learns the new conversation's id
// together with its message.
struct NewChat {
  Conversation conversation;
  Message message;
};

// The REST client of conversations; every failure reaches the caller.
class ConversationsApi {
public:
  // Sent as the `limit` of every messages request; the length of the reply is not checked against
  // it.
  static constexpr int kPageSize = 50;

  explicit ConversationsApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

  // "/v1/conversations/" + the id as one percent-encoded path segment.
  static QString path(const QString& id);

  QCoro::Task<QList<Conversation>> list() const;
  QCoro::Task<Conversation> get(QString id) const;
  QCoro::Task<Conversation> rename(QString id, QString title) const;
  QCoro::Task<> deleteConversation(QString id) const;
  // The newest page, or the page before `before`; oldest first as the service sends it.
  QCoro::Task<MessageList> messages(QString id, std::optional<QDateTime> before = std::nullopt) const;
  QCoro::Task<Message> send(QString id, QString text, QString clientId, std::optional<GeoPoint> at,
                            QStringList mediaIds) const;
  // Takes no conversation id, unlike send: the conversation comes back in the reply.
  QCoro::Task<NewChat> chat(QString text, QString clientId, std::optional<GeoPoint> at = std::nullopt,
                            QStringList mediaIds = {}, std::optional<QString> pillId = std::nullopt) const;
  // False also covers a reply that carries no boolean `stopped`; a failed request throws instead.
  QCoro::Task<bool> stop(QString id) const;
  QCoro::Task<Message> resolveCard(QString messageId, CardChoice choice, std::optional<QString> answer = std::nullopt,
                                   bool save = false, std::optional<QString> username = std::nullopt) const;

  // Request bodies, in their key order.
  static Json sendBody(const QString& text, const QString& clientId, const std::optional<GeoPoint>& at,
                       const QStringList& mediaIds);
  static Json chatBody(const QString& text, const QString& clientId, const std::optional<GeoPoint>& at,
                       const QStringList& mediaIds, const std::optional<QString>& pillId);
  static Json resolveBody(CardChoice choice, const std::optional<QString>& answer, bool save,
                          const std::optional<QString>& username);

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<ConversationsApi>> conversationsApiProvider;

}  // namespace vemba
