/*
 * Converts a scheduled send to and from JSON; reading checks for an object, then leaves the member
 * rules to the shared template.
 */
#include "features/conversations/domain/pending_send.h"

#include "core/utils/json_helpers.h"

namespace vemba {

std::optional<PendingSend> PendingSend::parse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  return read(JsonFields(value));
}

Json PendingSend::toJson() const {
  Json out = Json::object();
  out["id"] = id.toStdString();
  out["at"] = iso(at).toStdString();
  out["seconds"] = seconds;
  out["to"] = to.toStdString();
  out["text"] = text.toStdString();
  // The enum value is the index into kSendStates, and read casts the index back, so both lists
  // must keep the same order.
  out["state"] = kSendStates[static_cast<size_t>(state)];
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
