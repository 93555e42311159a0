/*
 * The struct is filled from the reply's inner object first and judged afterwards; an empty label
 * is accepted.
 */
#include "features/foryou/domain/announcement.h"

#include "core/utils/json_helpers.h"

namespace vemba {

std::optional<Announcement> Announcement::fromJson(const Json& reply) {
  const Json& object = asJson(reply);
  auto it = object.find("announcement");
  if (it == object.end() || it->is_null()) return std::nullopt;
  const Json& inner = asJson(*it);
  // The values must follow the field order of the struct: swapping two text fields there would
  // still compile but mix them up here.
  Announcement announcement{readString(inner, "id"), readString(inner, "label"), readString(inner, "message"),
                            readString(inner, "iconUrl"), readBool(inner, "tapped")};
  if (announcement.id.isEmpty() || announcement.message.isEmpty() || announcement.iconUrl.isEmpty())
    return std::nullopt;
  return announcement;
}

}  // namespace vemba
