/*
 * Converts a routine to and from JSON and makes changed copies of it. Reading fills gaps with
 * defaults, while writing goes through nullable so that an absent optional still has its key.
 */
#include "features/settings/domain/routine.h"

#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

Json nullable(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(nullptr); }

}  // namespace

Routine Routine::fromJson(const Json& json) {
  Routine r;
  r.id = readString(json, "id");
  r.name = readString(json, "name");
  r.instruction = readString(json, "instruction");
  r.schedule = readString(json, "schedule");
  r.timezone = readString(json, "timezone");
  // The default has to be true, or a reply without the key would show the routine as switched off.
  r.enabled = readBool(json, "enabled", true);
  r.conversationId = readStringOrNull(json, "conversationId");
  r.connectionId = readStringOrNull(json, "connectionId");
  r.lastRunAt = readDateOrNull(json, "lastRunAt");
  r.nextRunAt = readDateOrNull(json, "nextRunAt");
  r.createdAt = readDate(json, "createdAt");
  return r;
}

Json Routine::toJson() const {
  Json json = Json::object();
  json["id"] = id.toStdString();
  json["name"] = name.toStdString();
  json["instruction"] = instruction.toStdString();
  json["schedule"] = schedule.toStdString();
  json["timezone"] = timezone.toStdString();
  json["enabled"] = enabled;
  json["conversationId"] = nullable(conversationId);
  json["connectionId"] = nullable(connectionId);
  // Two steps: isoOrNull turns the optional date into optional text, then nullable turns missing
  // text into a JSON null.
  json["lastRunAt"] = nullable(isoOrNull(lastRunAt));
  json["nextRunAt"] = nullable(isoOrNull(nextRunAt));
  json["createdAt"] = iso(createdAt).toStdString();
  return json;
}

Routine Routine::copyWith(std::optional<bool> enabled, std::optional<QString> conversationId) const {
  Routine copy = *this;
  if (enabled) copy.enabled = *enabled;
  // An empty argument means keep, so this method can replace a conversation id but cannot clear
  // one.
  if (conversationId) copy.conversationId = conversationId;
  return copy;
}

}  // namespace vemba
