#pragma once

#include <QPointer>
#include <QWidget>

#include "core/ui/scoped_timer.h"
#include "features/settings/domain/routine.h"
#include "features/settings/presentation/settings_list_screen.h"

namespace vemba {

class Router;

// The entries of a routine's menu, in order; "open" only for a routine that has a chat.
enum class RoutineAction { edit, run, open, remove };
QList<RoutineAction> routineActions(const Routine& routine);

// "/routines": the user's routines, each switchable and with its menu; "New routine" opens the form.
// While the list is empty its message cycles the examples every 3 s.
class RoutinesScreen : public SettingsListScreen<Routine> {
  Q_OBJECT
public:
  static constexpr int kExampleMs = 3000;
  RoutinesScreen(Container& container, Router* router, QWidget* parent = nullptr);
  int exampleCounter() const { return counter_; }
  // What a menu entry does for the routine.
  void act(RoutineAction action, const Routine& routine);

private:
  void tick();

  Container* container_;
  QPointer<Router> router_;
  int counter_ = 0;
  ScopedTimer examples_;
};

}  // namespace vemba
