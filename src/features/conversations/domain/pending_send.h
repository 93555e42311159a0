#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "core/utils/json.h"

namespace vemba {

enum class SendState { waiting, sending, sent, stopped, failed };

// A scheduled outgoing message with its countdown.
struct PendingSend {
  QString id;
  QDateTime at;
  int seconds = 0;
  QString to;
  QString text;
  SendState state = SendState::waiting;
  std::optional<QString> note;
  QString app;
  QString toolkit;
  QString doing;
  QString done;
  QString stopped;
  QString failed;
  QString now;
  QString again;

  // None without a non-empty "id" and a readable "at", or with a "seconds" that is neither a number
  // nor absent/null. Never throws.
  static std::optional<PendingSend> parse(const Json& value);
  Json toJson() const;
  bool operator==(const PendingSend&) const = default;
};

}  // namespace vemba
