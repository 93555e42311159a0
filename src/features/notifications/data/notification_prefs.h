#pragma once

#include <QList>
#include <QString>

#include <memory>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "core/network/api_client.h"
#include "core/network/api_providers.h"
#include "core/utils/json.h"

namespace vemba {

enum class NotificationToggle { needsYou, done, updates, forYou };

const QList<NotificationToggle>& allNotificationToggles();
// The JSON key of the preference ("needsYou", "done", "updates", "forYou").
QString wireKey(NotificationToggle toggle);
QString titleOf(NotificationToggle toggle);
QString descriptionOf(NotificationToggle toggle);

// Which kinds of push the server sends this account; a missing or non-boolean value means on.
struct NotificationPrefs {
  bool needsYou = true;
  bool done = true;
  bool updates = true;
  bool forYou = true;

  bool operator==(const NotificationPrefs&) const = default;
  static NotificationPrefs fromJson(const Json& object);
  Json toJson() const;
  bool value(NotificationToggle toggle) const;
  NotificationPrefs withToggle(NotificationToggle toggle, bool value) const;
};

// GET and PATCH /v1/me/notifications.
class NotificationPrefsApi {
public:
  explicit NotificationPrefsApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
  QCoro::Task<NotificationPrefs> prefs() const;
  // Sends only the one key; the reply is the whole set.
  QCoro::Task<NotificationPrefs> setToggle(NotificationToggle toggle, bool value) const;

private:
  std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<NotificationPrefsApi>> notificationPrefsApiProvider;

}  // namespace vemba
