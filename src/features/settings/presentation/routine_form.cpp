/*
 * Runs the form that creates or edits a routine, the sheets that open it, and the deletion of a
 * routine. The constructor settles the starting values and builds the widgets; after that, changes
 * to time, days or busy state set a member and call refreshView(), which derives the visible state
 * from them. save() and remove() start coroutines that hold the form through a QPointer, because
 * the sheet can be dismissed while they wait. A schedule the form cannot express is kept as it is
 * until the user changes the time or a day.
 */
#include "features/settings/presentation/routine_form.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

#include <chrono>

#include "core/async/fire_and_log.h"
#include "core/design/app_palette.h"
#include "core/ui/modal_route.h"
#include "core/widgets/chip_pill.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/ink_pill.h"
#include "core/widgets/outline_pill.h"
#include "core/widgets/palette_text.h"
#include "core/widgets/vemba_toast.h"
#include "core/widgets/widget_paint.h"
#include "features/settings/presentation/form_sheet.h"
#include "features/settings/presentation/settings_lists.h"
#include "features/settings/presentation/widgets/form_field.h"
#include "features/settings/presentation/widgets/settings_parts.h"

namespace vemba {

namespace {

// Both lists start at Monday, while days are numbered 1 for Monday to 7 for Sunday; hence the day
// - 1 in the lookups.
const QStringList kDayLetters = {QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("W"), QStringLiteral("T"),
                                 QStringLiteral("F"), QStringLiteral("S"), QStringLiteral("S")};
const QStringList kDayNames = {QStringLiteral("Monday"), QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
                               QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday"),
                               QStringLiteral("Sunday")};

QSet<int> everyDay() { return {1, 2, 3, 4, 5, 6, 7}; }

PaletteText* formSectionLabel(const QString& text, QWidget* parent) {
  auto* label = new PaletteText(text, {dmSans(13, 600), role(&AppPalette::ink), 1.3, 1}, parent);
  label->setAccessibleName(text);
  return label;
}

QString quotedInstruction(const RoutineExample& example) {
  return u'"' + example.instruction + u'"';
}

}  // namespace

// Starting values come from the routine if there is one, then from the prefill, then from the
// defaults of 8:00 on every day. The routine's time and days count only if cronTime could read its
// schedule.
RoutineForm::RoutineForm(Container& container, std::optional<RoutinePrefill> prefill, std::optional<Routine> routine,
                         QWidget* parent)
    : QWidget(parent),
      watcher_(this, [this] { refreshView(); }, &container),
      prefill_(std::move(prefill)),
      routine_(std::move(routine)) {
  setObjectName(QStringLiteral("routine-form"));
  if (routine_) parsed_ = cronTime(routine_->schedule);
  // An empty prefill stands in for a missing one, so the value_or() calls below supply the
  // defaults without a further test.
  const RoutinePrefill none;
  const RoutinePrefill& given = prefill_ ? *prefill_ : none;
  const int hour = parsed_ ? parsed_->hour : given.hour.value_or(8);
  const int minute = parsed_ ? parsed_->minute : given.minute.value_or(0);
  time_ = QTime(hour, minute);
  // A prefill may hold an hour or minute out of range: hour 25 gives an invalid QTime, and 8:00 is
  // used instead.
  if (!time_.isValid()) time_ = QTime(8, 0);
  days_ = parsed_ ? parsed_->days : given.days.value_or(everyDay());
  // Blank means neither a suggestion nor a routine; only then does the name field take the focus
  // and do the examples rotate.
  const bool blank = !prefill_ && !routine_;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new FormTitle(routine_ ? QStringLiteral("Edit routine") : QStringLiteral("New routine"), this));
  column->addSpacing(18);

  const RoutineExample& example = routineExample(0);
  FormField::Options name;
  name.label = QStringLiteral("Name");
  name.key = QStringLiteral("routine-name");
  name.autofocus = blank;
  // instruction_ is created further down; the lambda reads it only when Enter is pressed.
  name.onSubmitted = [this] { instruction_->editor()->setFocus(Qt::TabFocusReason); };
  name_ = new FormField(name, this);
  nameHint_ = new RotatingHint(QString(), example.name);
  name_->setRotatingHint(nameHint_);
  name_->setText(routine_ ? routine_->name : given.name.value_or(QString()));
  column->addWidget(name_);
  column->addSpacing(14);

  FormField::Options instruction;
  instruction.label = QStringLiteral("Instruction");
  instruction.key = QStringLiteral("routine-instruction");
  instruction.minLines = 2;
  instruction.maxLines = 5;
  instruction_ = new FormField(instruction, this);
  instructionHint_ = new RotatingHint(QStringLiteral("Try "), quotedInstruction(example));
  instruction_->setRotatingHint(instructionHint_);
  instruction_->setText(routine_ ? routine_->instruction : given.instruction.value_or(QString()));
  column->addWidget(instruction_);
  column->addSpacing(20);

  column->addWidget(formSectionLabel(QStringLiteral("Time"), this));
  column->addSpacing(8);
  PillOptions pill;
  pill.icon = QStringLiteral("schedule");
  pill.expand = false;
  pill.height = 40;
  pill.fontSize = 14;
  pill.padding = QMargins(16, 0, 18, 0);
  timePill_ = new OutlinePill(QString(), [this] { pickTime(); }, pill, this);
  timePill_->setObjectName(QStringLiteral("routine-time"));
  column->addWidget(timePill_, 0, Qt::AlignLeft);
  column->addSpacing(18);

  column->addWidget(formSectionLabel(QStringLiteral("Days"), this));
  column->addSpacing(8);
  auto* dayRow = new QHBoxLayout;
  dayRow->setSpacing(8);
  for (int day = 1; day <= 7; ++day) {
    auto* chip = new ChipPill(kDayLetters[day - 1], days_.contains(day), [this, day] { toggleDay(day); }, nullptr, 13, this);
    chip->setObjectName(QStringLiteral("routine-day-") + QString::number(day));
    chip->setAccessibleName(kDayNames[day - 1]);
    chip->setMinimumWidth(40);
    // Appended in day order, so refreshView() finds the chip of a day at index day - 1.
    dayChips_.append(chip);
    dayRow->addWidget(chip);
  }
  dayRow->addStretch(1);
  column->addLayout(dayRow);
  column->addSpacing(12);
  summary_ = new PaletteText(QString(), {dmSans(13), role(&AppPalette::muted), 1.35, 2}, this);
  summary_->setObjectName(QStringLiteral("routine-summary"));
  column->addWidget(summary_);
  column->addSpacing(22);

  primary_ = new InkPill(QString(), [this] { save(); }, PillOptions(), this);
  primary_->setObjectName(QStringLiteral("routine-save"));
  column->addWidget(primary_);
  // The delete button exists only when editing, which is why refreshView() tests delete_ before
  // using it.
  if (routine_) {
    column->addSpacing(10);
    delete_ = new IconTextButton(QStringLiteral("delete_outline"), QStringLiteral("Delete routine"),
                                 role(&AppPalette::danger), [this] { remove(); }, this);
    delete_->setObjectName(QStringLiteral("routine-delete"));
    column->addWidget(delete_, 0, Qt::AlignHCenter);
  }

  // Only a blank form cycles its examples; a suggestion or a routine shows the first one.
  if (blank)
    examples_ = Clock::current().startPeriodic(std::chrono::milliseconds(kExampleMs), [this] { advanceExample(); });
  // Must stay at the end: it runs refreshView(), which uses the time pill, the chips, the summary
  // and the save button without null checks.
  watcher_.rebuildNow();
}

// True for an existing routine whose schedule cronTime could not read, as long as neither time nor
// days have been changed. time_ and days_ then hold only defaults and must not be written back.
bool RoutineForm::keepsSchedule() const { return routine_ && !parsed_ && !touched_; }

// Saving just a new name for such a routine sends its schedule back unchanged. In all other cases
// the schedule is built from time_ and days_.
QString RoutineForm::schedule() const {
  if (keepsSchedule()) return routine_->schedule;
  return cronFor(time_.hour(), time_.minute(), days_);
}

void RoutineForm::setTime(QTime time) {
  if (!time.isValid()) return;
  // Drops the seconds: 09:15:42 becomes 09:15.
  time_ = QTime(time.hour(), time.minute());
  // Set before refreshView(), which asks keepsSchedule(). From here on the whole schedule comes
  // from time_ and days_, even if only one of them was changed.
  touched_ = true;
  refreshView();
}

// The last day can be switched off too. The form then asks for a day and save() refuses until one
// is chosen. Switching a day off and on again still counts as a change.
void RoutineForm::toggleDay(int day) {
  if (day < 1 || day > 7) return;
  if (days_.contains(day))
    days_.remove(day);
  else
    days_.insert(day);
  touched_ = true;
  refreshView();
}

void RoutineForm::advanceExample() {
  // Example 0 is already on display from the constructor, so the count moves on before the lookup.
  // Both hints use the same example, which keeps name and instruction matched.
  ++counter_;
  const RoutineExample& example = routineExample(counter_);
  nameHint_->setText(example.name);
  instructionHint_->setText(quotedInstruction(example));
}

void RoutineForm::refreshView() {
  // Watched so the list lives as long as the form; the form shows nothing of it.
  (void)watcher_.watch(routinesProvider);
  // With a kept schedule there is no time the form could truthfully show, so the pill names the
  // action instead.
  timePill_->setText(keepsSchedule() ? QStringLiteral("Change time") : QLocale().toString(time_, timeOfDayFormat()));
  timePill_->setAccessibleName(keepsSchedule() ? QStringLiteral("Change time")
                                               : QStringLiteral("Time, ") + timePill_->text());
  timePill_->updateGeometry();
  timePill_->setEnabled(!busy_);
  for (int day = 1; day <= 7; ++day) {
    dayChips_[day - 1]->setSelected(days_.contains(day));
    dayChips_[day - 1]->setEnabled(!busy_);
  }
  // The empty case is caught first, so no schedule is built from an empty set of days.
  summary_->setText(days_.isEmpty() ? QStringLiteral("Pick at least one day") : describeCron(schedule()));
  primary_->setText(busy_ ? QStringLiteral("Saving\u2026")
                          : routine_ ? QStringLiteral("Save changes") : QStringLiteral("Create routine"));
  primary_->setEnabled(!busy_ && !days_.isEmpty());
  if (delete_) delete_->setEnabled(!busy_);
}

// busy_ has to change before refreshView(), which reads it for the pill, the chips and the
// buttons; the two text fields are switched here.
void RoutineForm::setBusy(bool busy) {
  busy_ = busy;
  name_->setEnabled(!busy);
  instruction_->setEnabled(!busy);
  refreshView();
}

// The coroutine gets the form and the current time as parameters, since captures would not outlive
// this call. An empty answer, or a form destroyed in the meantime, changes nothing.
void RoutineForm::pickTime() {
  if (busy_) return;
  auto picking = [](QPointer<RoutineForm> self, QTime at) -> QCoro::Task<> {
    const std::optional<QTime> picked = co_await pickTimeOfDay(self, at);
    if (self && picked) self->setTime(*picked);
  };
  fireAndLog(picking(QPointer<RoutineForm>(this), time_), QStringLiteral("[routines] time picker"));
}

void RoutineForm::save() {
  if (busy_) return;
  const QString name = name_->text().trimmed();
  const QString instruction = instruction_->text().trimmed();
  if (name.isEmpty()) name_->setError(QStringLiteral("Required"));
  if (instruction.isEmpty()) instruction_->setError(QStringLiteral("Required"));
  // Missing days get no error of their own here, because the summary line already asks for one.
  if (name.isEmpty() || instruction.isEmpty() || days_.isEmpty()) return;
  auto routines = watcher_.read(routinesProvider.notifier());
  const QString when = schedule();
  setBusy(true);
  // Both calls take the instruction before the name. The two are strings, so swapping them would
  // compile and store them the wrong way round.
  QCoro::Task<Routine> call = routine_ ? routines->edit(*routine_, instruction, name, when)
                                       : routines->add(prefill_ ? prefill_->connectionId : std::nullopt, instruction,
                                                       name, when);
  fireAndLog(saving(QPointer<RoutineForm>(this), std::move(call)), QStringLiteral("[routines] save"));
}

// Uses only self and its own call, so it can finish after the form is gone.
QCoro::Task<> RoutineForm::saving(QPointer<RoutineForm> self, QCoro::Task<Routine> call) {
  // The failure is stored instead of handled in the catch block, because where it goes depends on
  // whether the form still exists: to a toast if it does, to the log if not.
  std::exception_ptr failure;
  try {
    co_await std::move(call);
  } catch (...) {
    failure = std::current_exception();
  }
  // A save whose sheet was dismissed still ends in the list; only its failure is left to log.
  if (!self) {
    if (failure) std::rethrow_exception(failure);
    co_return;
  }
  // Unlocked on both outcomes, so after a failure the user can try again with the input still
  // there.
  self->setBusy(false);
  if (failure) {
    showError(self, failure);
    co_return;
  }
  if (ModalRoute* route = ModalRoute::of(self)) route->close(QVariant(true));
}

// Does nothing for a new routine or during a save. The coroutine gets a copy of the routine and
// the container's address, so it does not reach into a form that may be destroyed while the
// question is open.
void RoutineForm::remove() {
  if (!routine_ || busy_) return;
  auto removing = [](QPointer<RoutineForm> self, Container* container, Routine routine) -> QCoro::Task<> {
    std::exception_ptr failure;
    bool confirmed = false;
    try {
      confirmed = co_await deleteRoutine(self, *container, routine);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) {
      if (failure) std::rethrow_exception(failure);
      co_return;
    }
    if (failure) {
      showError(self, failure);
      co_return;
    }
    // Declining leaves the form open with its edits.
    if (!confirmed) co_return;
    // Closes with false, where a save closes with true, so the sheet's result tells the two apart.
    if (ModalRoute* route = ModalRoute::of(self)) route->close(QVariant(false));
  };
  fireAndLog(removing(QPointer<RoutineForm>(this), &watcher_.container(), *routine_), QStringLiteral("[routines] delete"));
}

// Without a prefill this opens the blank form.
QCoro::Task<> showNewRoutineSheet(const QWidget* context, Container& container, std::optional<RoutinePrefill> prefill) {
  co_await showFormSheet(context, new RoutineForm(container, std::move(prefill), std::nullopt));
}

QCoro::Task<> showEditRoutineSheet(const QWidget* context, Container& container, Routine routine) {
  co_await showFormSheet(context, new RoutineForm(container, std::nullopt, std::move(routine)));
}

// Returns true only after the deletion has completed and false if the user declines; a failed
// deletion reaches the caller as an exception. The routine is taken by value so that its id and
// name last through the wait.
QCoro::Task<bool> deleteRoutine(const QWidget* context, Container& container, Routine routine) {
  // Taken before asking: the list must still be there when the answer comes.
  auto routines = container.read(routinesProvider.notifier());
  const bool yes = co_await confirm(context, QStringLiteral("Delete"), QStringLiteral("Delete ") + routine.name + u'?',
                                    std::nullopt, true);
  if (!yes) co_return false;
  co_await routines->delete_(routine.id);
  co_return true;
}

}  // namespace vemba
#include "moc_routine_form.cpp"
