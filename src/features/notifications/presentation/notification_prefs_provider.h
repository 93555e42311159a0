#pragma once

#include <map>

#include <QCoro/QCoroTask>

#include "core/container/container.h"
#include "features/notifications/data/notification_prefs.h"

namespace vemba {

// The account's notification preferences, fetched again for every user. A change shows at once and
// is rolled back, for that toggle alone, when the server refuses it.
class NotificationPrefsNotifier : public AsyncNotifier<NotificationPrefs> {
public:
  QCoro::Task<NotificationPrefs> build() override;
  // Fetches again; the state becomes the new value or the error.
  QCoro::Task<> refresh();
  // Rethrows the request's failure after putting the toggle back.
  QCoro::Task<> set(NotificationToggle toggle, bool value);

private:
  struct Pending {
    quint64 id;
    bool value;
  };
  NotificationPrefs current() const;
  // The server's answer, with the changes still on their way laid over it.
  NotificationPrefs withPending(NotificationPrefs prefs) const;

  std::map<NotificationToggle, Pending> pending_;
  quint64 nextId_ = 0;
};

extern const NotifierProvider<NotificationPrefsNotifier> notificationPrefsProvider;

}  // namespace vemba
