#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "core/utils/json.h"

namespace vemba {

// One uploaded file.
struct MediaRef {
  QString id;
  QString name;
  QString mime;
  int width = 0;
  int height = 0;
  qint64 bytes = 0;

  static MediaRef fromJson(const Json& json);
  Json toJson() const;
  // The objects of a list, refs without an id dropped; empty for a non-list.
  static QList<MediaRef> listOf(const Json& value);
  static Json listToJson(const QList<MediaRef>& refs);

  bool operator==(const MediaRef&) const = default;
};

size_t qHash(const MediaRef& ref, size_t seed = 0);

// The readers of a ref over any source of members (JsonFields or a live event's EventData, as
// core/utils/json_fields.h describes), so that both read it alike.
template <class Fields>
MediaRef mediaRefOf(const Fields& fields) {
  return MediaRef{
      .id = fields.string("id"),
      .name = fields.string("name"),
      .mime = fields.string("mime"),
      .width = fields.integer("width"),
      .height = fields.integer("height"),
      .bytes = fields.integer("bytes"),
  };
}

// The refs of a list's objects, those without an id dropped.
template <class Fields>
QList<MediaRef> mediaRefsOf(const QList<Fields>& items) {
  QList<MediaRef> refs;
  for (const Fields& item : items) {
    MediaRef ref = mediaRefOf(item);
    if (!ref.id.isEmpty()) refs.append(std::move(ref));
  }
  return refs;
}

}  // namespace vemba
