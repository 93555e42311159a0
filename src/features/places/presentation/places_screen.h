#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "core/container/watcher.h"
#include "features/places/domain/place.h"

class QVBoxLayout;

namespace vemba {

class SearchPill;

// One saved place: its emoji, its label, the full address line and the meta line, with edit and delete.
class PlaceRow : public QWidget {
  Q_OBJECT
public:
  PlaceRow(const Place& place, std::function<void()> onEdit, std::function<void()> onDelete, QWidget* parent = nullptr);
};

// "/places": the saved places, searched as the query is typed, added, edited and deleted (after a
// confirmation; the row comes back when the delete fails). F5 loads the list again.
class PlacesScreen : public QWidget {
  Q_OBJECT
public:
  explicit PlacesScreen(Container& container, QWidget* parent = nullptr);

  void setQuery(const QString& query);
  // The ids of the rows shown, in order.
  QStringList shownIds() const { return shown_; }

private:
  void rebuild();
  void refresh();
  void add();
  void edit(const Place& place);
  void remove(const Place& place);

  Watcher watcher_;
  QString query_;
  QStringList shown_;
  QWidget* slot_ = nullptr;
  QVBoxLayout* slotColumn_ = nullptr;
};

}  // namespace vemba
