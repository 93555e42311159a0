#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/places/domain/place.h"
#include "features/places/presentation/address_search.h"

namespace vemba {

class InkPill;
class ToggleSwitch;
class VembaField;

// The eight emoji a place can take, in the order the sheet offers them.
const QStringList& placeEmoji();

// Edits one place (or a new one) and closes with its draft; it never calls the service. Coordinates
// that came with a search result or with the saved place belong to that address text: changing the text
// drops the pin, typing it back restores it. A pin from the device stays whatever the address becomes.
class PlaceSheet : public QWidget {
  Q_OBJECT
public:
  PlaceSheet(Container& container, std::optional<Place> initial, QWidget* parent = nullptr);

  PlaceDraft draft() const;
  bool pinned() const;
  QString emoji() const { return emoji_; }
  // An address the search handed over, in one update of the sheet.
  void picked(const PickedAddress& address);

private:
  void chooseEmoji(const QString& emoji);
  void reevaluate();
  void save();

  bool editing_;
  QString emoji_;
  std::optional<double> lat_;
  std::optional<double> lng_;
  std::optional<QString> placeId_;
  QString pinnedAddress_;
  bool pinnedFromDevice_ = false;
  VembaField* label_ = nullptr;
  VembaField* address_ = nullptr;
  VembaField* area_ = nullptr;
  VembaField* city_ = nullptr;
  VembaField* note_ = nullptr;
  ToggleSwitch* default_ = nullptr;
  QWidget* pinnedLine_ = nullptr;
  InkPill* save_ = nullptr;
  QList<class EmojiChoice*> choices_;
};

// The sheet over `context`: the draft it was saved with, or nothing when dismissed.
QCoro::Task<std::optional<PlaceDraft>> showPlaceSheet(const QWidget* context, std::optional<Place> initial);

}  // namespace vemba
