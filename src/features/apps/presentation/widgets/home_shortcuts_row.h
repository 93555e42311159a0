#pragma once

#include <QList>
#include <QWidget>

#include "core/container/watcher.h"
#include "features/apps/domain/home_shortcuts.h"

namespace vemba {

// A shortcut's tap: reported first (once per rotation), then its flow opened.
void openHomeShortcut(QWidget* context, Container& container, const HomeShortcuts& shown, const QString& id);

// The home view's round shortcuts (at most two), each inviting the user to set something up.
class HomeShortcutsRow : public QWidget {
  Q_OBJECT
public:
  explicit HomeShortcutsRow(Container& container, QWidget* parent = nullptr);
  QList<QWidget*> buttons() const { return buttons_; }

signals:
  void shortcutTapped(const QString& id);

private:
  void rebuild();
  void open(const QString& id);

  Watcher watcher_;
  HomeShortcuts shown_;
  QList<QWidget*> buttons_;
};

}  // namespace vemba
