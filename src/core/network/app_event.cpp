#include "core/network/app_event.h"

#include "core/network/event_data_node.h"
#include "core/utils/json_helpers.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace vemba {

namespace {

// The type and conversation of a stream's events repeat from one event to the next: their text is made
// once and shared. Only short texts, a few of them per thread for each of the two, so that the one found
// last, looked at first, is mostly the one wanted.
class RepeatedTexts {
public:
  QString text(const std::optional<EventValue>& value) {
    std::string_view bytes;
    if (!value || value->get_string().get(bytes) != simdjson::SUCCESS || bytes.size() > kLongest)
      return stringOf(value);
    if (last_ < kept_.size() && sameKey(kept_[last_].bytes, bytes)) return kept_[last_].text;
    for (size_t i = 0; i < kept_.size(); ++i) {
      if (sameKey(kept_[i].bytes, bytes)) {
        last_ = i;
        return kept_[i].text;
      }
    }
    Kept made{std::string(bytes), textOf(bytes)};
    if (kept_.size() < kKept) {
      kept_.push_back(std::move(made));
      last_ = kept_.size() - 1;
    } else {
      // The one after the last found goes: rarely the one a stream uses.
      last_ = (last_ + 1) % kKept;
      kept_[last_] = std::move(made);
    }
    return kept_[last_].text;
  }

private:
  static constexpr size_t kKept = 16;
  static constexpr size_t kLongest = 64;
  struct Kept {
    std::string bytes;
    QString text;
  };
  std::vector<Kept> kept_;
  size_t last_ = 0;
};

thread_local RepeatedTexts types;
thread_local RepeatedTexts conversations;

constexpr std::array<std::string_view, 4> kEnvelope{"seq", "type", "conversationId", "at"};

AppEvent eventOf(ParsedEvent parsed, const std::array<std::optional<EventValue>, 4>& envelope) {
  const auto& [seq, type, conversationId, at] = envelope;
  AppEvent event;
  event.seq = integerOf(seq);
  event.type = types.text(type);
  if (conversationId && !conversationId->is_null()) event.conversationId = conversations.text(conversationId);
  event.data = std::move(parsed.member);
  std::string_view stamp;
  if (at && at->get_string().get(stamp) == simdjson::SUCCESS)
    event.at = EventTime::ofUtf8(stamp);
  else
    event.at = stringOrNullOf(at);
  return event;
}

}  // namespace

EventTime EventTime::ofUtf8(std::string_view bytes) {
  EventTime time;
  if (bytes.size() >= kKept) {
    // Each event has a time of its own: not worth looking up among the shared texts.
    time.text_ = freshTextOf(bytes);
    return time;
  }
  std::memcpy(time.bytes_.data(), bytes.data(), bytes.size());
  time.kept_ = uint8_t(bytes.size() + 1);
  return time;
}

std::optional<QString> EventTime::text() const {
  if (kept_ > 0) return freshTextOf(std::string_view(bytes_.data(), kept_ - 1u));
  return text_;
}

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
  const std::optional<QString> time = at.text();
  json["at"] = time ? Json(time->toStdString()) : Json(nullptr);
  return json;
}

QString AppEvent::toString() const {
  return QStringLiteral("AppEvent(%1 %2 %3)").arg(seq).arg(type, conversationId.value_or(QString()));
}

}  // namespace vemba
