#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "core/utils/json.h"

namespace vemba {

// One routine: an instruction the assistant runs on a cron schedule.
struct Routine {
  QString id;
  QString name;
  QString instruction;
  QString schedule;  // cron: minute hour day-of-month month day-of-week
  QString timezone;
  bool enabled = true;
  QString conversationId;
  QString connectionId;
  std::optional<QDateTime> lastRunAt;
  std::optional<QDateTime> nextRunAt;
  QDateTime createdAt;

  // Never fails: missing texts are empty, enabled is true when absent, unreadable dates are none
  // (createdAt the start of 1970, UTC).
  static Routine fromJson(const Json& json);
  bool operator==(const Routine&) const = default;
};

// "Every day at 8:00 AM", "Weekdays at 7:30 AM", "Every Sunday at 6:00 PM", "Mon, Wed at 9:05 PM";
// the schedule itself when it cannot be read.
QString describeCron(const QString& schedule);

}  // namespace vemba
