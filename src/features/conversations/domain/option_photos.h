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

}  // namespace vemba
