#pragma once

#include <QString>
#include <QWidget>

#include "core/container/container.h"
#include "features/apps/domain/home_shortcuts.h"

namespace vemba {

// A home shortcut's tap: reported first (once per rotation), then its flow opened.
void openHomeShortcut(QWidget* context, Container& container, const HomeShortcuts& shown, const QString& id);

}  // namespace vemba
