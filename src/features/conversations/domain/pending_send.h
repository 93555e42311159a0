#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

#include "core/utils/json.h"
#include "core/utils/json_fields.h"

namespace vemba {

enum class SendState { waiting, sending, sent, stopped, failed };
inline constexpr std::array<const char*, 5> kSendStates{"waiting", "sending", "sent", "stopped", "failed"};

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
  // The same over an object from any source of members (core/utils/json_fields.h).
  template <class Fields>
  static std::optional<PendingSend> read(const Fields& fields);
  Json toJson() const;
  bool operator==(const PendingSend&) const = default;
};

template <class Fields>
std::optional<PendingSend> PendingSend::read(const Fields& fields) {
  const auto label = [&](std::string_view key, const QString& fallback) {
    return fields.stringOrNull(key).value_or(fallback);
  };
  QString id = fields.string("id");
  const std::optional<QDateTime> at = fieldDateOrNull(fields, "at");
  if (id.isEmpty() || !at) return std::nullopt;
  PendingSend send;
  send.id = std::move(id);
  send.at = *at;
  if (fields.has("seconds")) {
    // A mistyped countdown makes the whole send unreadable, never the card, page or event around it.
    if (!fields.isNumber("seconds")) return std::nullopt;
    send.seconds = fields.integer("seconds");
  }
  send.to = fields.string("to");
  send.text = fields.string("text");
  const QString state = fields.string("state");
  for (size_t i = 0; i < kSendStates.size(); ++i)
    if (state == QLatin1String(kSendStates[i])) send.state = static_cast<SendState>(i);
  send.note = fields.stringOrNull("note");
  send.app = fields.string("app");
  send.toolkit = fields.string("toolkit");
  send.doing = label("doing", QStringLiteral("Sending to ") + send.to);
  send.done = label("done", QStringLiteral("Sent to ") + send.to);
  send.stopped = label("stopped", QStringLiteral("Stopped, not sent"));
  send.failed = label("failed", QStringLiteral("Not sent"));
  send.now = label("now", QStringLiteral("Send now"));
  send.again = label("again", QStringLiteral("Send again"));
  return send;
}

}  // namespace vemba
