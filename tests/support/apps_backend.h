#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "core/utils/json.h"
#include "support/fake_backend.h"

namespace vemba {

// The connected-apps part of a FakeBackend: the app list with its waiting lists, one app per slug,
// connect (its consent address is a page on this server), disconnect, the accounts, the Gmail switches,
// the connector order and the shortcut reports. Visiting a consent page connects the app and emits the
// "app.updated" frame a live stream would carry (in `frames()`, and pushed to any held-open stream).
class AppsBackend {
public:
  explicit AppsBackend(FakeBackend& backend);

  // Adds or replaces an app record ("slug", "name", "connected", ...).
  void setApp(const Json& app);
  void setAccounts(const Json& items) { accounts_ = items; }
  void setWaitlisted(const QStringList& ids) { waitlisted_ = ids; }
  void setPriority(const Json& apps) { priority_ = apps; }
  // Where POST /connect sends the user for this slug.
  QUrl consentUrl(const QString& slug) const;

  Json app(const QString& slug) const { return apps_.value(slug); }
  Json inboxControls() const { return controls_; }
  QList<QByteArray> frames() const { return frames_; }
  // The events of each POST /v1/apps/shortcuts, in order.
  QList<Json> shortcutReports() const { return reports_; }

private:
  Json list() const;
  void emitFrame(const char* type, const Json& data);

  FakeBackend& backend_;
  QMap<QString, Json> apps_;
  QStringList order_;
  QStringList waitlisted_;
  Json accounts_ = Json::array();
  Json controls_ = Json{{"transactional", true}, {"threads", false}, {"money", false}, {"health", false}};
  Json priority_;
  QList<QByteArray> frames_;
  QList<Json> reports_;
  int seq_ = 0;
};

}  // namespace vemba
