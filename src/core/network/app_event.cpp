#include "core/network/app_event.h"

#include "core/network/event_data_node.h"
#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

AppEvent eventOf(ParsedEvent parsed) {
  const EventData& envelope = parsed.top;
  AppEvent event;
  event.seq = envelope.integer("seq");
  event.type = envelope.string("type");
  event.conversationId = envelope.stringOrNull("conversationId");
  event.data = std::move(parsed.member);
  event.at = envelope.stringOrNull("at");
  return event;
}

}  // namespace

AppEvent AppEvent::decode(QByteArrayView frame) { return eventOf(parseEventObject(frame, "data")); }

AppEvent AppEvent::decodeOwned(QByteArray frame, qsizetype textFrom) {
  return eventOf(parseOwnedEventObject(std::move(frame), "data", textFrom));
}

AppEvent AppEvent::fromJson(const Json& json) {
  const Json& object = asJson(json);
  AppEvent event;
  event.seq = readInt(object, "seq");
  event.type = readString(object, "type");
  event.conversationId = readStringOrNull(object, "conversationId");
  if (auto it = object.find("data"); it != object.end() && it->is_object()) event.data = *it;
  event.at = readStringOrNull(object, "at");
  return event;
}

Json AppEvent::toJson() const {
  Json json = Json::object();
  json["seq"] = seq;
  json["type"] = type.toStdString();
  json["conversationId"] = conversationId ? Json(conversationId->toStdString()) : Json(nullptr);
  json["data"] = data.json();
  json["at"] = at ? Json(at->toStdString()) : Json(nullptr);
  return json;
}

QString AppEvent::toString() const {
  return QStringLiteral("AppEvent(%1 %2 %3)").arg(seq).arg(type, conversationId.value_or(QString()));
}

}  // namespace vemba
