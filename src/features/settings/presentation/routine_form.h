#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QTime>
#include <QWidget>

#include <optional>

#include <QCoro/QCoroTask>

#include "core/container/watcher.h"
#include "core/ui/scoped_timer.h"
#include "features/settings/domain/routine.h"
#include "features/settings/domain/routine_schedule.h"

namespace vemba {

class ChipPill;
class FormField;
class IconTextButton;
class InkPill;
class OutlinePill;
class PaletteText;
class RotatingHint;

// The routine sheet's form: a new routine (blank, or from a suggestion's prefill) or the one given.
// It keeps the routines list alive while it is open, so its calls land in the list even when the
// sheet was opened from a page that does not show it.
class RoutineForm : public QWidget {
  Q_OBJECT
public:
  static constexpr int kExampleMs = 3000;

  RoutineForm(Container& container, std::optional<RoutinePrefill> prefill, std::optional<Routine> routine,
              QWidget* parent = nullptr);

  // The schedule a save would send: the routine's own text while the form keeps an unusual one,
  // else the one built from the time and the days.
  QString schedule() const;
  // Editing a routine whose schedule the form cannot read, time and days untouched.
  bool keepsSchedule() const;
  QTime time() const { return time_; }
  QSet<int> days() const { return days_; }
  bool busy() const { return busy_; }
  int exampleCounter() const { return counter_; }

  // What the time pill does once a time was picked, and a day chip's tap.
  void setTime(QTime time);
  void toggleDay(int day);
  // The primary button: validates, then creates or saves; the sheet closes when the server took it.
  void save();
  // "Delete routine" (editing only): asks, deletes, and closes the sheet.
  void remove();

private:
  void refreshView();
  void setBusy(bool busy);
  void advanceExample();
  void pickTime();
  static QCoro::Task<> saving(QPointer<RoutineForm> self, QCoro::Task<Routine> call);

  Watcher watcher_;
  std::optional<RoutinePrefill> prefill_;
  std::optional<Routine> routine_;
  std::optional<CronTime> parsed_;
  QTime time_;
  QSet<int> days_;
  bool touched_ = false;
  bool busy_ = false;
  int counter_ = 0;
  ScopedTimer examples_;

  FormField* name_ = nullptr;
  FormField* instruction_ = nullptr;
  RotatingHint* nameHint_ = nullptr;
  RotatingHint* instructionHint_ = nullptr;
  OutlinePill* timePill_ = nullptr;
  QList<ChipPill*> dayChips_;
  PaletteText* summary_ = nullptr;
  InkPill* primary_ = nullptr;
  IconTextButton* delete_ = nullptr;
};

// The sheet with the form for a new routine; completes when it closes.
QCoro::Task<> showNewRoutineSheet(const QWidget* context, Container& container,
                                  std::optional<RoutinePrefill> prefill = std::nullopt);
// The sheet with the form for `routine`; completes when it closes.
QCoro::Task<> showEditRoutineSheet(const QWidget* context, Container& container, Routine routine);
// Asks "Delete <name>?" and, when confirmed, deletes (a failure reaches the caller). Whether the user
// confirmed.
QCoro::Task<bool> deleteRoutine(const QWidget* context, Container& container, Routine routine);

}  // namespace vemba
