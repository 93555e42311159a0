/*
 * Shows the user's routines as tiles in the shared settings list and carries out what is chosen on
 * them. A tile paints one routine and handles its switch itself, while its menu hands the chosen
 * action to act() on the screen, which opens the form, asks for a run, goes to the chat or
 * deletes. The switch and the run both go through the notifier of routinesProvider. Their replies
 * come later, when the tile or screen may be gone, so the callbacks hold a QPointer and test it
 * first.
 */
#include "features/settings/presentation/routines_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <chrono>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/design/icons.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/router.h"
#include "core/text/time_labels.h"
#include "core/widgets/icon_tap.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/run_for.h"
#include "core/widgets/toggle_switch.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/settings/domain/routine_schedule.h"
#include "features/settings/presentation/routine_form.h"
#include "features/settings/presentation/settings_lists.h"
#include "features/settings/presentation/widgets/settings_parts.h"

namespace vemba {

// A routine with a conversation gives edit, run, open, remove; one without gives edit, run,
// remove. Delete stays last either way, and openMenu() adds its entries in this order.
QList<RoutineAction> routineActions(const Routine& routine) {
  QList<RoutineAction> out{RoutineAction::edit, RoutineAction::run};
  if (routine.conversationId) out.append(RoutineAction::open);
  out.append(RoutineAction::remove);
  return out;
}

namespace {

QString routineActionLabel(RoutineAction action) {
  switch (action) {
    case RoutineAction::edit: return QStringLiteral("Edit");
    case RoutineAction::run: return QStringLiteral("Run now");
    case RoutineAction::open: return QStringLiteral("Open chat");
    // Leaves the switch for the return below it, so the function ends in a return for whatever
    // value comes in.
    case RoutineAction::remove: break;
  }
  return QStringLiteral("Delete");
}

// Object names for the menu entries. They depend on the action alone, not on the routine, unlike
// the names of the switch and the menu button.
QString routineActionKey(RoutineAction action) {
  switch (action) {
    case RoutineAction::edit: return QStringLiteral("routine-edit");
    case RoutineAction::run: return QStringLiteral("routine-run");
    case RoutineAction::open: return QStringLiteral("routine-open");
    case RoutineAction::remove: break;
  }
  return QStringLiteral("routine-remove");
}

// "Weekdays at 8:00 AM · next 3 Jun, 08:00": the next run only for a routine that is on.
QString scheduleLine(const Routine& routine) {
  QString line = describeCron(routine.schedule);
  // Both tests are needed: a routine that is off may still carry a next run, and one that is on
  // may have none, in which case nextRunAt must not be dereferenced.
  if (routine.enabled && routine.nextRunAt) line += QStringLiteral(" · next ") + dateTimeLabel(*routine.nextRunAt);
  return line;
}

// A routine: name, instruction and schedule, its switch and its menu.
class RoutineTile : public QWidget {
public:
  RoutineTile(Container& container, RoutinesScreen* screen, const Routine& routine, QWidget* parent = nullptr)
      : QWidget(parent), container_(&container), screen_(screen), routine_(routine) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // The three texts start empty and show() at the end of the constructor fills them, so a new
    // tile and an updated one take the same path. The last number in each style differs: 1 for the
    // name, 3 for the instruction, 2 for the schedule.
    name_ = new PaletteText(QString(), {dmSans(15, 600), role(&AppPalette::ink), 1.3, 1}, this);
    instruction_ = new PaletteText(QString(), {dmSans(13), roleWithAlpha(&AppPalette::ink, 0.8), 1.4, 3}, this);
    schedule_ = new PaletteText(QString(), {dmSans(12), role(&AppPalette::muted), 1.3, 2}, this);
    texts->addWidget(name_);
    texts->addWidget(instruction_);
    texts->addSpacing(2);
    texts->addWidget(schedule_);
    row->addLayout(texts, 1);
    switch_ = new ToggleSwitch(this);
    connect(switch_, &QAbstractButton::toggled, this, [this](bool on) { flip(on); });
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    more_ = new IconTap(QStringLiteral("more_vert"), QStringLiteral("More"), [this] { openMenu(); }, this);
    more_->installEventFilter(this);  // Enter opens it too, as Space does
    row->addWidget(more_, 0, Qt::AlignVCenter);
    show(routine);
  }

  // Also called by the list to update a tile in place. It must replace routine_ along with the
  // widgets, since flip() and openMenu() act on that copy, and it renames the switch and the
  // button because their names carry the routine's id.
  void show(const Routine& routine) {
    routine_ = routine;
    name_->setText(routine.name);
    instruction_->setText(routine.instruction);
    schedule_->setText(scheduleLine(routine));
    switch_->setOn(routine.enabled);
    switch_->setObjectName(QStringLiteral("routine-switch-") + routine.id);
    switch_->setAccessibleName(routine.name);
    more_->setObjectName(QStringLiteral("routine-more-") + routine.id);
    more_->setAccessibleName(QStringLiteral("More for ") + routine.name);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == more_ && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        openMenu();
        // Ends the key press here, so the button does not handle it as well.
        return true;
      }
    }
    return QWidget::eventFilter(watched, event);
  }

private:
  // The list shows the new value at once and the old one again when the server refuses it.
  void flip(bool on) {
    QPointer<RoutineTile> self(this);
    // Success needs no callback, as the switch already stands at the new value. On failure it goes
    // back to routine_.enabled, the value show() last received.
    runFor(this, container_->read(routinesProvider.notifier())->setEnabled(routine_, on), nullptr,
           [self](std::exception_ptr error) {
             if (!self) return;
             self->switch_->setOn(self->routine_.enabled);
             showError(self, error);
           });
  }

  void openMenu() {
    const AppPalette& p = AppPalette::of(this);
    auto* menu = new QMenu(window());
    menu->setObjectName(QStringLiteral("routine-menu"));
    // The menu is parented to the window, not the tile, and frees itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The entries capture the screen and a copy of the routine instead of the tile, so a choice
    // still works if the tile is replaced while the menu is open. It then acts on the routine as
    // it was when the menu opened.
    QPointer<RoutinesScreen> screen(screen_);
    const Routine routine = routine_;
    for (RoutineAction action : routineActions(routine)) {
      const bool danger = action == RoutineAction::remove;
      const QString icon = action == RoutineAction::edit  ? QStringLiteral("edit")
                           : action == RoutineAction::run ? QStringLiteral("play_arrow")
                           : action == RoutineAction::open ? QStringLiteral("chat_bubble_outline")
                                                           : QStringLiteral("delete_outline");
      QAction* entry = menu->addAction(makeIcon(icon, 20, danger ? p.danger : p.ink), routineActionLabel(action));
      entry->setObjectName(routineActionKey(action));
      connect(entry, &QAction::triggered, menu, [screen, action, routine] {
        if (screen) screen->act(action, routine);
      });
    }
    // popup() returns at once and the choice arrives through triggered. The point is the lower
    // left corner of the button, so the menu opens beneath it.
    menu->popup(more_->mapToGlobal(QPoint(0, more_->height())));
  }

  Container* container_;
  RoutinesScreen* screen_;
  Routine routine_;
  PaletteText* name_;
  PaletteText* instruction_;
  PaletteText* schedule_;
  ToggleSwitch* switch_;
  IconTap* more_;
};

}  // namespace

RoutinesScreen::RoutinesScreen(Container& container, Router* router, QWidget* parent)
    : SettingsListScreen<Routine>(
          container, routinesProvider,
          {QStringLiteral("Routines"), QStringLiteral("Things Vemba does on a schedule, each in its own chat."),
           VembaPose::notifying,
           [this](Watcher&) {
             return EmptyTexts{QStringLiteral("No routines yet"),
                               QStringLiteral("Try \u201C") + routineExample(counter_).instruction + QStringLiteral("\u201D.")};
           }},
          new AddPill(QStringLiteral("New routine"), {}),
          {[this, &container](const Routine& r) -> QWidget* {
             return new SettingsTile(new RoutineTile(container, this, r), QMargins(16, 14, 8, 14));
           },
           [](QWidget* view, const Routine& r) {
             // The casts are unchecked and hold only because the callback above builds each view
             // as a SettingsTile around a RoutineTile. Change the two callbacks together.
             static_cast<RoutineTile*>(static_cast<SettingsTile*>(view)->child())->show(r);
           }},
          parent),
      container_(&container),
      router_(router) {
  setObjectName(QStringLiteral("routines-screen"));
  // The pill went to the base constructor with an empty handler; it is found again here, once the
  // screen exists, to get its name and its action.
  if (auto* add = findChild<AddPill*>()) {
    add->setObjectName(QStringLiteral("routines-new"));
    add->setOnPressed([this] { fireAndLog(showNewRoutineSheet(this, *container_), QStringLiteral("[routines] new")); });
  }
  examples_ = Clock::current().startPeriodic(std::chrono::milliseconds(kExampleMs), [this] { tick(); });
  // Comes last, when the pill, the timer and counter_ are set up. The callbacks given to the base
  // capture this before counter_ is initialised, so none that reads it may run during base
  // construction.
  start();
}

// Moves to the next example only when the list is known to be empty; while it has no value or
// holds routines, the counter stands still. Three ticks over an empty list take counter_ from 0 to
// 3, and refreshEmpty() then asks for the texts again.
void RoutinesScreen::tick() {
  const AsyncValue<QList<Routine>> list = container_->read(routinesProvider);
  if (!list.hasValue() || !list.value()->isEmpty()) return;
  ++counter_;
  refreshEmpty();
}

void RoutinesScreen::act(RoutineAction action, const Routine& routine) {
  Container* container = container_;
  QPointer<RoutinesScreen> self(this);
  switch (action) {
    case RoutineAction::edit:
      fireAndLog(showEditRoutineSheet(this, *container, routine), QStringLiteral("[routines] edit"));
      return;
    case RoutineAction::run: {
      // Copied because the reply comes after act() has returned, when the reference to the routine
      // may no longer be valid.
      const QString name = routine.name;
      // A true reply means the run was queued, false that an earlier one is still going. The
      // second is not an error, so it gets an info toast.
      runFor(this, container->read(routinesProvider.notifier())->runNow(routine), [self, name](bool queued) {
        if (!self) return;
        if (queued)
          VembaToast::success(self, name + QStringLiteral(" queued."));
        else
          VembaToast::show(self, name + QStringLiteral(" is still running."), ToastKind::info);
      });
      return;
    }
    case RoutineAction::open:
      // Without a conversation, or once the router is gone, this does nothing.
      if (routine.conversationId && router_) router_->go(AppRoutes::thread(*routine.conversationId));
      return;
    case RoutineAction::remove: {
      // The lambda captures nothing and takes everything as parameters by value. A coroutine keeps
      // its parameters in its own frame, while captures would live in the lambda object, which is
      // destroyed when act() returns.
      auto removing = [](QPointer<RoutinesScreen> self, Container* container, Routine routine) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
          co_await deleteRoutine(self, *container, routine);
        } catch (...) {
          failure = std::current_exception();
        }
        if (!failure) co_return;
        // With the screen gone there is nowhere to show a toast, so the failure is passed on to
        // fireAndLog().
        if (!self) std::rethrow_exception(failure);
        showError(self, failure);
      };
      fireAndLog(removing(self, container, routine), QStringLiteral("[routines] delete"));
      return;
    }
  }
}

}  // namespace vemba
#include "moc_routines_screen.cpp"
