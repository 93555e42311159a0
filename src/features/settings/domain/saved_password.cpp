/*
 * Converts the record of a saved password to and from JSON, with the store passing through
 * SecretStores in both directions.
 */
#include "features/settings/domain/saved_password.h"

#include "core/utils/json_helpers.h"

namespace vemba {

SavedPassword SavedPassword::fromJson(const Json& json) {
  SavedPassword p;
  p.id = readString(json, "id");
  p.site = readString(json, "site");
  p.username = readString(json, "username");
  p.createdAt = readDate(json, "createdAt");
  p.store = SecretStores::fromWire(readString(json, "store"));
  // Stays empty when there is no note, which lets toJson leave the key out.
  p.note = readStringOrNull(json, "note");
  return p;
}

Json SavedPassword::toJson() const {
  Json json{{"id", id.toStdString()},
            {"site", site.toStdString()},
            {"username", username.toStdString()},
            {"createdAt", iso(createdAt).toStdString()},
            {"store", SecretStores::wire(store).toStdString()}};
  // Tests for presence and not for content, so an empty note is still written.
  if (note) json["note"] = note->toStdString();
  return json;
}

}  // namespace vemba
