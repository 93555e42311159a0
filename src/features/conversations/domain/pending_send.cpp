#include "features/conversations/domain/pending_send.h"

#include <array>

#include "core/utils/json_helpers.h"

namespace vemba {
namespace {

constexpr std::array<const char*, 5> kStates{"waiting", "sending", "sent", "stopped", "failed"};

QString label(const Json& object, std::string_view key, const QString& fallback) {
  return readStringOrNull(object, key).value_or(fallback);
}

}  // namespace

std::optional<PendingSend> PendingSend::parse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  QString id = readString(value, "id");
  auto at = value.contains("at") && value["at"].is_string() ? readDateOrNull(value, "at") : std::nullopt;
  if (id.isEmpty() || !at) return std::nullopt;
  PendingSend send;
  send.id = id;
  send.at = *at;
  if (auto it = value.find("seconds"); it != value.end() && !it->is_null()) {
    // A mistyped countdown makes the whole send unreadable, never the card, page or event around it.
    if (!it->is_number()) return std::nullopt;
    send.seconds = readInt(value, "seconds");
  }
  send.to = readString(value, "to");
  send.text = readString(value, "text");
  const QString state = readString(value, "state");
  for (size_t i = 0; i < kStates.size(); ++i)
    if (state == QLatin1String(kStates[i])) send.state = static_cast<SendState>(i);
  send.note = readStringOrNull(value, "note");
  send.app = readString(value, "app");
  send.toolkit = readString(value, "toolkit");
  send.doing = label(value, "doing", QStringLiteral("Sending to ") + send.to);
  send.done = label(value, "done", QStringLiteral("Sent to ") + send.to);
  send.stopped = label(value, "stopped", QStringLiteral("Stopped, not sent"));
  send.failed = label(value, "failed", QStringLiteral("Not sent"));
  send.now = label(value, "now", QStringLiteral("Send now"));
  send.again = label(value, "again", QStringLiteral("Send again"));
  return send;
}

Json PendingSend::toJson() const {
  Json out = Json::object();
  out["id"] = id.toStdString();
  out["at"] = iso(at).toStdString();
  out["seconds"] = seconds;
  out["to"] = to.toStdString();
  out["text"] = text.toStdString();
  out["state"] = kStates[static_cast<size_t>(state)];
  if (note) out["note"] = note->toStdString();
  out["app"] = app.toStdString();
  out["toolkit"] = toolkit.toStdString();
  out["doing"] = doing.toStdString();
  out["done"] = done.toStdString();
  out["stopped"] = stopped.toStdString();
  out["failed"] = failed.toStdString();
  out["now"] = now.toStdString();
  out["again"] = again.toStdString();
  return out;
}

}  // namespace vemba
