#include "features/conversations/domain/message.h"

#include <array>

#include "core/async/clock.h"
#include "features/conversations/domain/record_json.h"

namespace vemba {

using namespace records;

namespace {
constexpr std::array<const char*, 5> kRoles{"user", "assistant", "activity", "card", "system"};
}

QString wireValue(MessageRole role) { return QLatin1String(kRoles[static_cast<size_t>(role)]); }

MessageRole parseMessageRole(const std::optional<QString>& wire) {
  if (wire)
    for (size_t i = 0; i < kRoles.size(); ++i)
      if (*wire == QLatin1String(kRoles[i])) return static_cast<MessageRole>(i);
  return MessageRole::system;
}

Message Message::fromJson(const Json& json) {
  Message message;
  message.id = readString(json, "id");
  message.conversationId = readString(json, "conversationId");
  message.role = parseMessageRole(readStringOrNull(json, "role"));
  message.text = readString(json, "text");
  message.title = readStringOrNull(json, "title");
  if (const Json& card = member(json, "card"); card.is_object()) message.card = MessageCard::fromJson(card);
  message.clientId = readStringOrNull(json, "clientId");
  message.createdAt = readDate(json, "createdAt");
  message.media = MediaRef::listOf(member(json, "media"));
  return message;
}

Json Message::toJson() const {
  Json out = Json::object();
  out["id"] = records::text(id);
  out["conversationId"] = records::text(conversationId);
  out["role"] = records::text(wireValue(role));
  out["text"] = records::text(this->text);
  out["title"] = textOrNull(title);
  out["card"] = card ? card->toJson() : Json();
  out["clientId"] = textOrNull(clientId);
  out["createdAt"] = records::text(iso(createdAt));
  if (!media.isEmpty()) out["media"] = MediaRef::listToJson(media);
  return out;
}

Message Message::optimistic(const QString& clientId, const QString& conversationId, const QString& text,
                            Delivery delivery, QList<MediaRef> media) {
  Message message;
  message.id = localIdFor(clientId);
  message.conversationId = conversationId;
  message.role = MessageRole::user;
  message.text = text;
  message.clientId = clientId;
  message.createdAt = Clock::current().now().toUTC();
  message.delivery = delivery;
  message.media = std::move(media);
  return message;
}

}  // namespace vemba
