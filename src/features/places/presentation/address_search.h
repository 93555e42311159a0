#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/async/clock.h"
#include "core/container/container.h"
#include "features/location/domain/live_place.h"

class QVBoxLayout;

namespace vemba {

class PaletteText;
class SearchPill;

// An address the search handed over: from a picked suggestion (with its placeId, possibly empty) or
// from the device's own position (no placeId).
struct PickedAddress {
  QString address;
  QString area;
  QString city;
  double lat = 0;
  double lng = 0;
  std::optional<QString> placeId;
};

// The address search of the place sheet: the service's map search (five suggestions at most, Up/Down
// and Enter pick one) or "Use where I am now", each handing a picked address to `onPicked`. A run of
// searches and the lookup that ends it share one session token, renewed after each pick; only the
// newest search may show its suggestions.
class AddressSearch : public QWidget {
  Q_OBJECT
public:
  static constexpr int kMaxSuggestions = 5;
  static constexpr std::chrono::milliseconds kDebounce{300};

  AddressSearch(Container& container, std::function<void(PickedAddress)> onPicked, QWidget* parent = nullptr);
  ~AddressSearch() override;

  QString sessionToken() const { return session_; }
  const QList<PlaceSuggestion>& suggestions() const { return suggestions_; }
  bool searchOff() const { return searchOff_; }
  bool busy() const { return busy_; }
  bool locating() const { return locating_; }
  // The highlighted suggestion (Up and Down move it), or -1.
  int highlighted() const { return highlighted_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void typed(const QString& text);
  void search(const QString& query);
  void pick(const PlaceSuggestion& suggestion);
  void useHere();
  void rebuild();

  Container& container_;
  std::function<void(PickedAddress)> onPicked_;
  QString session_;
  int generation_ = 0;
  QList<PlaceSuggestion> suggestions_;
  bool searchOff_ = false;
  bool busy_ = false;
  bool locating_ = false;
  std::optional<QString> pinnedTo_;
  int highlighted_ = -1;
  TimerHandle debounce_;
  SearchPill* pill_ = nullptr;
  QWidget* progress_ = nullptr;
  QWidget* rows_ = nullptr;
  QVBoxLayout* rowsColumn_ = nullptr;
  class ChoiceRow* here_ = nullptr;
  PaletteText* offNote_ = nullptr;
};

}  // namespace vemba
