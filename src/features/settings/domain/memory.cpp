/*
 * Converts a memory to and from JSON; the braces in fromJson rely on the struct's order id, text,
 * createdAt.
 */
#include "features/settings/domain/memory.h"

#include "core/utils/json_helpers.h"

namespace vemba {

Memory Memory::fromJson(const Json& json) {
  return Memory{readString(json, "id"), readString(json, "text"), readDate(json, "createdAt")};
}

Json Memory::toJson() const {
  return Json{{"id", id.toStdString()}, {"text", text.toStdString()}, {"createdAt", iso(createdAt).toStdString()}};
}

}  // namespace vemba
