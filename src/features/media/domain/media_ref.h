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

}  // namespace vemba
