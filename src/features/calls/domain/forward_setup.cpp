/*
 * Reads the forwarding set-up from the server's JSON member by member, so a bad member leaves only
 * its own field unset.
 */
#include "features/calls/domain/forward_setup.h"

#include <cmath>

#include "core/utils/json_helpers.h"

namespace vemba {

namespace {

// Trimmed; blank is none.
std::optional<QString> setupText(const Json& json, std::string_view key) {
  std::optional<QString> text = readStringOrNull(json, key);
  if (text) *text = text->trimmed();
  if (text && text->isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

AnsweredCall AnsweredCall::fromJson(const Json& json) {
  AnsweredCall answered;
  answered.at = readDate(json, "at");
  answered.caller = setupText(json, "caller");
  return answered;
}

ForwardSetup ForwardSetup::fromJson(const Json& json) {
  ForwardSetup setup;
  // A non-object gives a set-up with every field absent instead of an error.
  if (!json.is_object()) return setup;
  setup.phone = setupText(json, "phone");
  setup.line = setupText(json, "line");
  setup.suggested = setupText(json, "suggested");
  if (auto it = json.find("lastAnswered"); it != json.end() && it->is_object()) setup.lastAnswered = AnsweredCall::fromJson(*it);
  if (auto it = json.find("ringSeconds"); it != json.end() && it->is_number()) {
    // Cut towards zero; a value no int holds is as good as none (the ring time then falls back).
    const double seconds = std::trunc(it->get<double>());
    // The bound is tested before the cast, since converting a double outside int's range is
    // undefined; 20.9 has become 20 by now.
    if (std::isfinite(seconds) && std::abs(seconds) < 1e9) setup.ringSeconds = int(seconds);
  }
  return setup;
}

ForwardSetup ForwardSetup::withPhone(const QString& number) const {
  // Changes a copy and leaves this object alone; the number is stored as given, without the
  // trimming fromJson does.
  ForwardSetup next = *this;
  next.phone = number;
  next.suggested.reset();
  return next;
}

}  // namespace vemba
