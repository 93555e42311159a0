/*
 * Keeps the events in a list in memory and rewrites the whole JSON file when they change. Loading
 * happens once, in the constructor; after that the mutators go through changed(), which saves at
 * once or, during a hold, only marks the state unsaved. A failed save is logged and not thrown, so
 * the list stays usable.
 */
#include "core/analytics/analytics_queue.h"

#include <QFile>
#include <QSaveFile>
#include <QUuid>

#include "core/utils/debug_log.h"
#include "core/utils/json_helpers.h"

namespace vemba {
namespace {

QString freshAnonymousId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace

// A cap of zero or less becomes 1, so append() can keep the newest event.
AnalyticsQueue::AnalyticsQueue(QString filePath, int cap) : path_(std::move(filePath)), cap_(std::max(1, cap)) {
  load();
}

AnalyticsQueue::~AnalyticsQueue() {
  if (unsaved_) save();
}

void AnalyticsQueue::releaseWrites() {
  held_ = false;
  if (unsaved_) save();
  unsaved_ = false;
}

void AnalyticsQueue::changed() {
  if (held_)
    unsaved_ = true;
  else
    save();
}

void AnalyticsQueue::load() {
  QFile file(path_);
  if (file.open(QIODevice::ReadOnly)) {
    // With exceptions turned off, broken JSON gives a discarded value that is no object, so it
    // takes the else branch below. Each field is type-checked by itself: a bad one is skipped and
    // the others still load.
    const Json stored = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (stored.is_object()) {
      if (auto it = stored.find("distinct_id"); it != stored.end() && it->is_string())
        distinctId_ = QString::fromStdString(it->get<std::string>());
      if (auto it = stored.find("anonymous"); it != stored.end() && it->is_boolean()) anonymous_ = it->get<bool>();
      if (auto it = stored.find("app"); it != stored.end() && it->is_object())
        lastApp_ = std::pair(readString(*it, "version"), readString(*it, "build"));
      if (auto it = stored.find("events"); it != stored.end() && it->is_array())
        for (const Json& e : *it)
          if (e.is_object() && e.contains("event")) events_.append(e);
    } else {
      debugLog(QStringLiteral("[analytics] queue file unreadable, starting empty"));
    }
  }
  if (distinctId_.isEmpty()) {
    distinctId_ = freshAnonymousId();
    anonymous_ = true;
  }
  // A file written under a larger cap is trimmed from the old end: 800 stored events with a cap of
  // 500 lose the first 300.
  if (events_.size() > cap_) dropFront(static_cast<int>(events_.size()) - cap_);
}

void AnalyticsQueue::save() const {
  Json events = Json::array();
  for (const Json& e : events_) events.push_back(e);
  Json stored{{"distinct_id", distinctId_.toStdString()}, {"anonymous", anonymous_}, {"events", std::move(events)}};
  if (lastApp_)
    stored["app"] = Json{{"version", lastApp_->first.toStdString()}, {"build", lastApp_->second.toStdString()}};
  // QSaveFile writes to a temporary file and replaces the old one at commit(), so a save that
  // stops halfway leaves the last good queue in place.
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) {
    debugLog(QStringLiteral("[analytics] queue not saved: ") + file.errorString());
    return;
  }
  // Person properties sit in queued events: only the user may read the file.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(QByteArray::fromStdString(stored.dump()));
  if (!file.commit()) debugLog(QStringLiteral("[analytics] queue not saved: ") + file.errorString());
}

void AnalyticsQueue::append(Json event) {
  events_.append(std::move(event));
  const int over = static_cast<int>(events_.size()) - cap_;
  if (over > 0) {
    events_.erase(events_.begin(), events_.begin() + over);
    debugLog(QStringLiteral("[analytics] queue full: dropped %1 oldest event(s)").arg(over));
  }
  changed();
}

QList<Json> AnalyticsQueue::front(int count) const {
  return events_.mid(0, std::min<qsizetype>(count, events_.size()));
}

void AnalyticsQueue::dropFront(int count) {
  const int n = std::min<int>(count, static_cast<int>(events_.size()));
  if (n <= 0) return;
  events_.erase(events_.begin(), events_.begin() + n);
  changed();
}

void AnalyticsQueue::setLastApp(QString version, QString build) {
  lastApp_ = std::pair(std::move(version), std::move(build));
  changed();
}

void AnalyticsQueue::setIdentity(QString distinctId, bool anonymous) {
  // An empty id means nobody is signed in: it is replaced by a new random one, and the anonymous
  // argument is then ignored.
  const bool none = distinctId.isEmpty();
  distinctId_ = none ? freshAnonymousId() : std::move(distinctId);
  anonymous_ = none || anonymous;
  changed();
}

}  // namespace vemba
