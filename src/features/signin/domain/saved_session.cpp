/*
 * Turns the saved sign-ins reply into values, dropping entries that lack an id or a site after
 * trimming.
 */
#include "features/signin/domain/saved_session.h"

#include "core/utils/json_helpers.h"

namespace vemba {

std::optional<SavedSession> SavedSession::fromJson(const Json& json) {
  SavedSession s;
  s.id = readString(json, "id").trimmed();
  s.site = readString(json, "site").trimmed();
  if (s.id.isEmpty() || s.site.isEmpty()) return std::nullopt;
  s.store = readString(json, "store").trimmed();
  s.savedAt = readDate(json, "savedAt");
  return s;
}

SavedSessions SavedSessions::fromJson(const Json& json) {
  SavedSessions out;
  // Only a real boolean false switches saving off; a missing key, the text "false" or a reply that
  // is no object leaves it on.
  out.enabled = !(json.is_object() && json.contains("enabled") && json["enabled"].is_boolean() &&
                  !json["enabled"].get<bool>());
  for (const Json& item : itemsOf(json))
    if (auto s = SavedSession::fromJson(item)) out.items.append(*s);
  return out;
}

}  // namespace vemba
