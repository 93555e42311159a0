#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "core/utils/json.h"

namespace vemba {

// An instruction the assistant runs on a weekly schedule, each run in its own conversation.
struct Routine {
  QString id;
  QString name;
  QString instruction;
  QString schedule;  // five-field cron text (routine_schedule.h reads and writes it)
  QString timezone;  // kept and written back, not interpreted
  bool enabled = true;
  std::optional<QString> conversationId;
  std::optional<QString> connectionId;  // the trusted person or place it belongs to
  std::optional<QDateTime> lastRunAt;
  std::optional<QDateTime> nextRunAt;
  QDateTime createdAt;

  // Never fails: missing texts are empty, enabled unless the JSON says false, unreadable dates are
  // none (createdAt the start of 1970, UTC).
  static Routine fromJson(const Json& json);
  // All eleven keys in the order above; absent values as null.
  Json toJson() const;
  // Only `enabled` and `conversationId` change.
  Routine copyWith(std::optional<bool> enabled, std::optional<QString> conversationId = std::nullopt) const;
  bool operator==(const Routine&) const = default;
};

}  // namespace vemba
