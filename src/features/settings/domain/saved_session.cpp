/*
 * Converts saved sign-ins, singly and as a list with its switch, to and from JSON.
 */
#include "features/settings/domain/saved_session.h"

#include "core/utils/json_helpers.h"

namespace vemba {

SavedSession SavedSession::fromJson(const Json& json) {
  // The values follow the struct's field order, in which store comes before savedAt.
  return SavedSession{readString(json, "id"), readString(json, "site"),
                      SecretStores::fromWire(readString(json, "store")), readDate(json, "savedAt")};
}

Json SavedSession::toJson() const {
  return Json{{"id", id.toStdString()},
              {"site", site.toStdString()},
              {"store", SecretStores::wire(store).toStdString()},
              {"savedAt", iso(savedAt).toStdString()}};
}

SavedSessions SavedSessions::fromJson(const Json& json) {
  SavedSessions out;
  // The switch is read apart from the items, so an empty list can still be enabled.
  out.enabled = readBool(json, "enabled", true);
  for (const Json& item : itemsOf(json)) out.items.append(SavedSession::fromJson(item));
  return out;
}

}  // namespace vemba
