#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "core/utils/json.h"
#include "features/media/domain/media_ref.h"
#include "features/conversations/domain/message_card.h"
#include "features/conversations/domain/shared_optional.h"

namespace vemba {

class EventData;

enum class MessageRole { user, assistant, activity, card, system };
// Local only: never read from or written to JSON.
enum class Delivery { delivered, transcribing, sending, failed };

QString wireValue(MessageRole role);
MessageRole parseMessageRole(const std::optional<QString>& wire);

struct Message {
  QString id;
  QString conversationId;
  MessageRole role = MessageRole::system;
  QString text;
  std::optional<QString> title;
  SharedOptional<MessageCard> card;
  std::optional<QString> clientId;
  QDateTime createdAt;
  Delivery delivery = Delivery::delivered;
  QList<MediaRef> media;

  static Message fromJson(const Json& json);
  // The same from a live event's data, read in place.
  static Message fromEvent(const EventData& data);
  Json toJson() const;

  // Not yet confirmed by the server.
  bool isLocal() const { return id.startsWith(QStringLiteral("local:")); }
  static QString localIdFor(const QString& clientId) { return QStringLiteral("local:") + clientId; }
  // The user's message as shown before the server confirms it; created now, in UTC.
  static Message optimistic(const QString& clientId, const QString& conversationId, const QString& text,
                            Delivery delivery = Delivery::sending, QList<MediaRef> media = {});

  bool operator==(const Message&) const = default;
};

}  // namespace vemba
