#include "features/media/domain/media_ref.h"

#include <QHashFunctions>

#include "core/utils/json_helpers.h"

namespace vemba {

MediaRef MediaRef::fromJson(const Json& json) {
  return MediaRef{
      .id = readString(json, "id"),
      .name = readString(json, "name"),
      .mime = readString(json, "mime"),
      .width = readInt(json, "width"),
      .height = readInt(json, "height"),
      .bytes = readInt(json, "bytes"),
  };
}

Json MediaRef::toJson() const {
  return Json{{"id", id.toStdString()}, {"name", name.toStdString()}, {"mime", mime.toStdString()},
              {"width", width},         {"height", height},           {"bytes", bytes}};
}

QList<MediaRef> MediaRef::listOf(const Json& value) {
  QList<MediaRef> refs;
  for (const Json& item : asJsonList(value)) {
    MediaRef ref = fromJson(item);
    if (!ref.id.isEmpty()) refs.append(std::move(ref));
  }
  return refs;
}

Json MediaRef::listToJson(const QList<MediaRef>& refs) {
  Json list = Json::array();
  for (const MediaRef& ref : refs) list.push_back(ref.toJson());
  return list;
}

size_t qHash(const MediaRef& ref, size_t seed) {
  return qHashMulti(seed, ref.id, ref.name, ref.mime, ref.width, ref.height, ref.bytes);
}

}  // namespace vemba
