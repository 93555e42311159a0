#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "core/utils/json.h"

namespace vemba {

// The last forwarded call the assistant answered; a record without a time counts as answered at 0.
struct AnsweredCall {
  QDateTime at = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
  std::optional<QString> caller;

  static AnsweredCall fromJson(const Json& json);
  bool operator==(const AnsweredCall&) const = default;
};

// The call assistant's inbound line as the server keeps it: the user's own number once saved, the
// assistant's line (none while the server has none), a number it proposes, the last answered forwarded
// call and the ring time. Read leniently: a missing or mistyped member is absent.
struct ForwardSetup {
  std::optional<QString> phone;
  std::optional<QString> line;
  std::optional<QString> suggested;
  std::optional<AnsweredCall> lastAnswered;
  std::optional<int> ringSeconds;

  static ForwardSetup fromJson(const Json& json);
  // The set-up with the saved number; the suggestion goes, the rest stays.
  ForwardSetup withPhone(const QString& number) const;
  bool operator==(const ForwardSetup&) const = default;
};

}  // namespace vemba
