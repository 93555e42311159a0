#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/container/watcher.h"
#include "core/navigation/router.h"
#include "features/connections/data/connections_api.h"
#include "features/connections/domain/connection_rules.h"

class QVBoxLayout;

namespace vemba {

class Router;
class SearchPill;

// "/connections": the user's trusted people and places, searchable, filtered by category and sorted.
class ConnectionsScreen : public QWidget {
  Q_OBJECT
public:
  ConnectionsScreen(Container& container, Router* router, QWidget* parent = nullptr);

  void setQuery(const QString& query);
  void selectCategory(const std::optional<QString>& category);
  void setSort(ConnectionSort sort);
  // The ids of the rows shown, in order.
  QStringList shownIds() const;

private:
  void rebuild();
  void open(const QString& location);
  QWidget* bodyFor(const ConnectionList& list);

  QPointer<Router> router_;
  Watcher watcher_;
  QString query_;
  std::optional<QString> category_;
  ConnectionSort sort_ = ConnectionSort::recent;
  QStringList shown_;
  SearchPill* search_ = nullptr;
  QWidget* slot_ = nullptr;
  QVBoxLayout* slotColumn_ = nullptr;
};

// The routes of the connections pages under "/connections": the list, "new", ":id" and ":id/edit".
Route connectionsRoute();

}  // namespace vemba
