#pragma once

#include <QPointer>
#include <QWidget>

#include "core/container/watcher.h"

class QVBoxLayout;

namespace vemba {

class ChoiceRow;
class Router;

// The "Deliver to" sheet: the current location and every saved place, the chosen one checked, and a pill
// to the places page. Choosing a place closes it; the current location closes it once the area is named.
class DeliveryPickerSheet : public QWidget {
  Q_OBJECT
public:
  DeliveryPickerSheet(Container& container, Router* router, QWidget* parent = nullptr);
  bool locating() const { return locating_; }

private:
  void rebuild();
  void useCurrentLocation();
  void close();

  Watcher watcher_;
  QPointer<Router> router_;
  bool locating_ = false;
  QWidget* card_ = nullptr;
  QVBoxLayout* cardSlot_ = nullptr;
  class OutlinePill* manage_ = nullptr;
  QString manageLabel_;
  QVBoxLayout* manageSlot_ = nullptr;
};

}  // namespace vemba
