#pragma once

#include <QList>
#include <QString>

#include "core/utils/json.h"
#include "features/media/domain/media_ref.h"

namespace vemba {

// One choice of a card shown with a photo.
struct OptionPhoto {
  QString option;
  MediaRef photo;

  bool operator==(const OptionPhoto&) const = default;
};

// The (option, photo) pairs of a card's "choices": entries with a non-empty "option" string and a
// "photo" object with an id; others skipped; a non-list gives none.
QList<OptionPhoto> optionPhotosOf(const Json& value);
// The same over the list's objects from any source of members (core/utils/json_fields.h).
template <class Fields>
QList<OptionPhoto> optionPhotosFrom(const QList<Fields>& items) {
  QList<OptionPhoto> out;
  for (const Fields& item : items) {
    if (!item.isString("option") || !item.isObject("photo")) continue;
    QString option = item.string("option");
    if (option.isEmpty()) continue;
    MediaRef ref = mediaRefOf(item.object("photo"));
    if (ref.id.isEmpty()) continue;
    out.append(OptionPhoto{std::move(option), std::move(ref)});
  }
  return out;
}

}  // namespace vemba
