/*
 * Declares the notifications page, a widget that keeps its switches in a list and looks them up by
 * notification kind. The Watcher member ties it to the container, and flip() takes the kind and
 * the new value of a switch.
 */
#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include "core/container/watcher.h"
#include "core/widgets/toggle_switch.h"
#include "features/notifications/data/notification_prefs.h"

namespace vemba {

class PaletteText;
class SoftCircle;

// "Notifications": the permission card and the four kinds of push the server may send.
class NotificationsScreen : public QWidget {
  Q_OBJECT
public:
  // The name is built from the wire key, so changing a wire key changes this name too: a wire key
  // of "x" gives "notifications-toggle-x".
  static QString toggleKey(NotificationToggle toggle) {
    return QStringLiteral("notifications-toggle-") + wireKey(toggle);
  }

  explicit NotificationsScreen(Container& container, QWidget* parent = nullptr);
  ToggleSwitch* toggle(NotificationToggle toggle) const;

private:
  void rebuild();
  void flip(NotificationToggle toggle, bool value);

  Watcher watcher_;
  QWidget* permission_ = nullptr;
  QWidget* permissionGap_ = nullptr;
  PaletteText* permissionTitle_ = nullptr;
  PaletteText* permissionText_ = nullptr;
  QWidget* turnOn_ = nullptr;
  QWidget* card_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* error_ = nullptr;
  QWidget* errorSlot_ = nullptr;
  QList<ToggleSwitch*> switches_;
};

}  // namespace vemba
