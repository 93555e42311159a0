/*
 * Converts upload records to and from JSON; reading goes through the header's field templates, so
 * a list loses its entries without an id, while writing emits each ref as it stands.
 */
#include "features/media/domain/media_ref.h"

#include <QHashFunctions>

#include "core/utils/json_fields.h"

namespace vemba {

MediaRef MediaRef::fromJson(const Json& json) { return mediaRefOf(JsonFields(json)); }

Json MediaRef::toJson() const {
  return Json{{"id", id.toStdString()}, {"name", name.toStdString()}, {"mime", mime.toStdString()},
              {"width", width},         {"height", height},           {"bytes", bytes}};
}

QList<MediaRef> MediaRef::listOf(const Json& value) { return mediaRefsOf(fieldsOf(value)); }

Json MediaRef::listToJson(const QList<MediaRef>& refs) {
  Json list = Json::array();
  for (const MediaRef& ref : refs) list.push_back(ref.toJson());
  return list;
}

// Covers the same fields as the defaulted equality, so equal refs hash alike.
size_t qHash(const MediaRef& ref, size_t seed) {
  return qHashMulti(seed, ref.id, ref.name, ref.mime, ref.width, ref.height, ref.bytes);
}

}  // namespace vemba
