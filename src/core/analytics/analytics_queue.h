#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

#include "core/utils/json.h"

namespace vemba {

// The events not yet delivered, and the analytics identity they are sent under, kept in one small
// file so that both survive a restart. Capped: past the cap the oldest events are dropped, and the
// drop is counted in one debug line.
class AnalyticsQueue {
public:
  // An unreadable or missing file starts empty.
  AnalyticsQueue(QString filePath, int cap);
  // Writes what a hold kept back.
  ~AnalyticsQueue();
  AnalyticsQueue(const AnalyticsQueue&) = delete;
  AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

  // While held, changes stay in memory and are written once, at the release or when the queue goes.
  void holdWrites() { held_ = true; }
  void releaseWrites();

  void append(Json event);
  // The oldest `count` events.
  QList<Json> front(int count) const;
  void dropFront(int count);
  int size() const { return static_cast<int>(events_.size()); }
  bool isEmpty() const { return events_.isEmpty(); }

  const QString& distinctId() const { return distinctId_; }
  bool anonymous() const { return anonymous_; }
  void setIdentity(QString distinctId, bool anonymous);

  // The app version and build of the last run that captured lifecycle events; none before the first.
  const std::optional<std::pair<QString, QString>>& lastApp() const { return lastApp_; }
  void setLastApp(QString version, QString build);

  const QString& filePath() const { return path_; }

private:
  void load();
  void changed();
  void save() const;

  QString path_;
  int cap_;
  QList<Json> events_;
  QString distinctId_;
  bool anonymous_ = true;
  std::optional<std::pair<QString, QString>> lastApp_;
  bool held_ = false;
  bool unsaved_ = false;
};

}  // namespace vemba
