#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/utils/json.h"
#include "support/fake_backend.h"

namespace vemba {

// The connections part of a FakeBackend, as a small server holding its records: the list with its
// categories, each connection's detail and activity, hand-off logs, dismissals, questions and deletes.
class ConnectionsBackend {
public:
  explicit ConnectionsBackend(FakeBackend& backend);

  // Stores a connection as the server would (an id is given when it has none); returns the id.
  QString seed(Json connection);
  // Appends an entry to a connection's activity; its id is returned.
  QString addActivity(const QString& id, Json entry);
  std::optional<Json> connection(const QString& id) const;
  QList<Json> activity(const QString& id) const;
  QStringList ids() const;

private:
  void routeConnection(const QString& id);
  Json detailOf(const QString& id) const;
  static QString now();

  FakeBackend& backend_;
  QList<Json> items_;
  QHash<QString, QList<Json>> activity_;
  QStringList categories_;
  int next_ = 0;
};

}  // namespace vemba
