#pragma once

#include <QList>
#include <QWidget>

#include "core/container/watcher.h"
#include "features/apps/domain/inbox_controls.h"

namespace vemba {

class ToggleSwitch;

// "What Vemba reads in Gmail": one switch per mail class; turning one off asks first. Empty while
// loading and when the back-end has no switches; a retry row after a failed load.
class InboxControlsSection : public QWidget {
  Q_OBJECT
public:
  static QString switchKey(InboxClass c) { return QStringLiteral("inbox-controls-") + InboxClasses::controlKey(c); }

  explicit InboxControlsSection(Container& container, QWidget* parent = nullptr);
  ToggleSwitch* toggle(InboxClass c) const;

signals:
  // A switch moved by the user; the section has already asked when it is turned off.
  void changeRequested(InboxClass inboxClass, bool on);

private:
  void rebuild();
  void flipped(InboxClass c, bool on);

  Watcher watcher_;
  QWidget* caption_ = nullptr;
  QWidget* card_ = nullptr;
  QWidget* retry_ = nullptr;
  QWidget* note_ = nullptr;
  QList<ToggleSwitch*> switches_;
};

}  // namespace vemba
