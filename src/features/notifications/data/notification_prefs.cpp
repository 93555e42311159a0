/*
 * Gives each notification kind its JSON key and display texts, and moves the on/off set between
 * the server and a plain value type. Both requests end in fromJson, so a read and a change each
 * hand back a complete NotificationPrefs. The key strings are spelled out in wireKey, fromJson and
 * toJson, and the three must stay in step, or a change would be sent under a key that is not the
 * one read back.
 */
#include "features/notifications/data/notification_prefs.h"

#include "core/utils/json_helpers.h"

namespace vemba {

// The order matters: the settings screen builds its rows from this list and finds a toggle's
// switch by its index here. The list is built on the first call and lives to the end of the
// program, so the reference stays valid.
const QList<NotificationToggle>& allNotificationToggles() {
  static const QList<NotificationToggle> all{NotificationToggle::needsYou, NotificationToggle::done,
                                             NotificationToggle::updates, NotificationToggle::forYou};
  return all;
}

QString wireKey(NotificationToggle toggle) {
  switch (toggle) {
    case NotificationToggle::needsYou: return QStringLiteral("needsYou");
    case NotificationToggle::done: return QStringLiteral("done");
    case NotificationToggle::updates: return QStringLiteral("updates");
    case NotificationToggle::forYou: return QStringLiteral("forYou");
  }
  // Reached only by a value outside the enum, and gives a null string. With no default label, a
  // compiler that warns about switches can point out an enumerator added without a key.
  return {};
}

QString titleOf(NotificationToggle toggle) {
  switch (toggle) {
    case NotificationToggle::needsYou: return QStringLiteral("Needs you");
    case NotificationToggle::done: return QStringLiteral("Done");
    case NotificationToggle::updates: return QStringLiteral("Updates");
    case NotificationToggle::forYou: return QStringLiteral("For You");
  }
  return {};
}

QString descriptionOf(NotificationToggle toggle) {
  switch (toggle) {
    case NotificationToggle::needsYou: return QStringLiteral("Approvals and questions Vemba is waiting on");
    case NotificationToggle::done: return QStringLiteral("When a task finishes while you’re away");
    case NotificationToggle::updates: return QStringLiteral("Routine results and progress on long tasks");
    case NotificationToggle::forYou: return QStringLiteral("New cards worth a look, at most a few a day");
  }
  return {};
}

NotificationPrefs NotificationPrefs::fromJson(const Json& object) {
  NotificationPrefs prefs;
  // Each key falls back on its own: {"done": false} gives done off and the other three on.
  prefs.needsYou = readBool(object, "needsYou", true);
  prefs.done = readBool(object, "done", true);
  prefs.updates = readBool(object, "updates", true);
  prefs.forYou = readBool(object, "forYou", true);
  return prefs;
}

Json NotificationPrefs::toJson() const {
  Json json = Json::object();
  json["needsYou"] = needsYou;
  json["done"] = done;
  json["updates"] = updates;
  json["forYou"] = forYou;
  return json;
}

bool NotificationPrefs::value(NotificationToggle toggle) const {
  switch (toggle) {
    case NotificationToggle::needsYou: return needsYou;
    case NotificationToggle::done: return done;
    case NotificationToggle::updates: return updates;
    case NotificationToggle::forYou: return forYou;
  }
  // A value outside the enum reads as on, the same default the fields have.
  return true;
}

// Works on a copy, so the value it is called on keeps its settings and calls can be chained to lay
// several changes over one another.
NotificationPrefs NotificationPrefs::withToggle(NotificationToggle toggle, bool on) const {
  NotificationPrefs next = *this;
  switch (toggle) {
    case NotificationToggle::needsYou: next.needsYou = on; break;
    case NotificationToggle::done: next.done = on; break;
    case NotificationToggle::updates: next.updates = on; break;
    case NotificationToggle::forYou: next.forYou = on; break;
  }
  return next;
}

QCoro::Task<NotificationPrefs> NotificationPrefsApi::prefs() const {
  // The copied pointer lives in the coroutine's frame and keeps the client alive while the request
  // is suspended, even if this object goes away meanwhile.
  auto api = api_;
  const Json reply = co_await api->getJson(QStringLiteral("/v1/me/notifications"));
  co_return NotificationPrefs::fromJson(asJson(reply));
}

QCoro::Task<NotificationPrefs> NotificationPrefsApi::setToggle(NotificationToggle toggle, bool value) const {
  auto api = api_;
  Json body = Json::object();
  // Turning Done off sends {"done": false}; the other kinds are not mentioned in the body.
  body[wireKey(toggle).toStdString()] = value;
  const Json reply = co_await api->patchJson(QStringLiteral("/v1/me/notifications"), std::move(body));
  co_return NotificationPrefs::fromJson(asJson(reply));
}

const Provider<std::shared_ptr<NotificationPrefsApi>> notificationPrefsApiProvider =
    Provider<std::shared_ptr<NotificationPrefsApi>>("notificationPrefsApiProvider", [](Ref& ref) {
      return std::make_shared<NotificationPrefsApi>(ref.watch(apiClientProvider));
    });

}  // namespace vemba
