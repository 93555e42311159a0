#include "core/network/app_event.h"

#include "core/network/event_data_node.h"
#include "core/utils/json_helpers.h"

#include <array>
#include <string>
#include <vector>

namespace vemba {

namespace {

// The type and conversation of a stream's events repeat from one event to the next: their text is made
// once and shared. Only short texts, a few of them per thread; the one found last is looked at first.
QString repeatedText(const std::optional<EventValue>& value) {
  constexpr size_t kKept = 16;
  constexpr size_t kLongest = 64;
  struct Kept {
    std::string bytes;
    QString text;
  };
  thread_local std::vector<Kept> kept;
  thread_local size_t last = 0;
  std::string_view bytes;
  if (!value || value->get_string().get(bytes) != simdjson::SUCCESS || bytes.size() > kLongest)
    return stringOf(value);
  if (last < kept.size() && sameKey(kept[last].bytes, bytes)) return kept[last].text;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (sameKey(kept[i].bytes, bytes)) {
      last = i;
      return kept[i].text;
    }
  }
  Kept made{std::string(bytes), textOf(bytes)};
  if (kept.size() < kKept) {
    kept.push_back(std::move(made));
  } else {
    // The one after the last found goes: rarely the one a stream uses.
    last = (last + 1) % kKept;
    kept[last] = std::move(made);
    return kept[last].text;
  }
  last = kept.size() - 1;
  return kept[last].text;
}

constexpr std::array<std::string_view, 4> kEnvelope{"seq", "type", "conversationId", "at"};

AppEvent eventOf(ParsedEvent parsed, const std::array<std::optional<EventValue>, 4>& envelope) {
  const auto& [seq, type, conversationId, at] = envelope;
  AppEvent event;
  event.seq = integerOf(seq);
  event.type = repeatedText(type);
  if (conversationId && !conversationId->is_null()) event.conversationId = repeatedText(conversationId);
  event.data = std::move(parsed.member);
  // Each event has a time of its own: not worth looking up among the shared texts.
  std::string_view stamp;
  if (at && at->get_string().get(stamp) == simdjson::SUCCESS)
    event.at = freshTextOf(stamp);
  else
    event.at = stringOrNullOf(at);
  return event;
}

}  // namespace

AppEvent AppEvent::decode(QByteArrayView frame) {
  std::array<std::optional<EventValue>, 4> envelope;
  ParsedEvent parsed = parseEventObject(frame, "data", kEnvelope, envelope);
  return eventOf(std::move(parsed), envelope);
}

AppEvent AppEvent::decode(const QByteArray& frame) {
  std::array<std::optional<EventValue>, 4> envelope;
  ParsedEvent parsed = parseEventObject(frame, "data", kEnvelope, envelope, frame.capacity() - frame.size());
  return eventOf(std::move(parsed), envelope);
}

AppEvent AppEvent::decodeOwned(QByteArray frame, qsizetype textFrom) {
  std::array<std::optional<EventValue>, 4> envelope;
  ParsedEvent parsed = parseOwnedEventObject(std::move(frame), "data", textFrom, kEnvelope, envelope);
  return eventOf(std::move(parsed), envelope);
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
