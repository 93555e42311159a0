/*
 * Converts messages between JSON and the Message struct, and builds the provisional message shown
 * while a send is under way. Stored records and live events pass through the same template, so a
 * field added there is read from both; it must be added to toJson separately.
 */
#include "features/conversations/domain/message.h"

#include <array>

#include "core/async/clock.h"
#include "core/network/event_data.h"
#include "core/utils/json_fields.h"
#include "features/conversations/domain/record_json.h"

namespace vemba {

using namespace records;

namespace {
// Indexed by the value of MessageRole in both directions, so the order must match the enum; a swap
// would silently exchange roles.
constexpr std::array<const char*, 5> kRoles{"user", "assistant", "activity", "card", "system"};
}

QString wireValue(MessageRole role) { return QLatin1String(kRoles[static_cast<size_t>(role)]); }

MessageRole parseMessageRole(const std::optional<QString>& wire) {
  if (wire)
    for (size_t i = 0; i < kRoles.size(); ++i)
      if (*wire == QLatin1String(kRoles[i])) return static_cast<MessageRole>(i);
  // An absent or unknown role reads as system, so a new wire value is never taken for the user's
  // or the assistant's.
  return MessageRole::system;
}

namespace {

// Written once over any source of members (core/utils/json_fields.h): a fetched record or a live event's
// data read in place, both alike.
template <class Fields>
Message messageOf(const Fields& fields) {
  Message message;
  message.id = fields.string("id");
  message.conversationId = fields.string("conversationId");
  message.role = parseMessageRole(fields.stringOrNull("role"));
  message.text = fields.string("text");
  message.title = fields.stringOrNull("title");
  if (fields.isObject("card")) message.card = MessageCard::read(fields.object("card"));
  message.clientId = fields.stringOrNull("clientId");
  message.createdAt = fieldDate(fields, "createdAt");
  message.media = mediaRefsOf(fields.objects("media"));
  return message;
}

}  // namespace

Message Message::fromJson(const Json& json) { return messageOf(JsonFields(json)); }

Message Message::fromEvent(const EventData& data) { return messageOf(data); }

Json Message::toJson() const {
  Json out = Json::object();
  out["id"] = records::text(id);
  // Qualified because the member named text hides the function of the same name inside this
  // method.
  out["conversationId"] = records::text(conversationId);
  out["role"] = records::text(wireValue(role));
  out["text"] = records::text(this->text);
  out["title"] = textOrNull(title);
  // A missing card is written as null, whereas empty media is left out altogether.
  out["card"] = card ? card->toJson() : Json();
  out["clientId"] = textOrNull(clientId);
  out["createdAt"] = records::text(iso(createdAt));
  if (!media.isEmpty()) out["media"] = MediaRef::listToJson(media);
  return out;
}

Message Message::optimistic(const QString& clientId, const QString& conversationId, const QString& text,
                            Delivery delivery, QList<MediaRef> media) {
  Message message;
  // Client id "c1" becomes "local:c1", the prefix isLocal() tests for. The bare client id is kept
  // as well, in its own field.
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
