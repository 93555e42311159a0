/*
 * Converts an account's access state to and from JSON, reading leniently so that missing or
 * mistyped fields do not raise an error here.
 */
#include "features/auth/domain/account_access.h"

#include "core/utils/json_helpers.h"

namespace vemba {

QString toString(AccessState state) {
  switch (state) {
    case AccessState::waitlisted: return QStringLiteral("waitlisted");
    case AccessState::disabled: return QStringLiteral("disabled");
    // Leaves the switch for the shared return, which also covers a value outside the enum.
    case AccessState::active: break;
  }
  return QStringLiteral("active");
}

AccountAccess AccountAccess::fromJson(const Json& json) {
  if (!json.is_object()) return active();
  AccountAccess access;
  const auto state = json.find("state");
  // An unknown name or a value that is not a string leaves the state at its default.
  if (state != json.end() && state->is_string()) {
    const std::string& name = state->get_ref<const std::string&>();
    if (name == "waitlisted")
      access.state = AccessState::waitlisted;
    else if (name == "disabled")
      access.state = AccessState::disabled;
  }
  access.reason = readStringOrNull(json, "reason");
  access.message = readStringOrNull(json, "message");
  const auto redeem = json.find("canRedeemInvite");
  // Only a JSON true grants this; 1, "true" or a missing key gives false.
  access.canRedeemInvite = redeem != json.end() && redeem->is_boolean() && redeem->get<bool>();
  return access;
}

Json AccountAccess::toJson() const {
  // An absent text is written as null, so the key is present either way.
  auto text = [](const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(nullptr); };
  Json json = Json::object();
  json["state"] = toString(state).toStdString();
  json["reason"] = text(reason);
  json["message"] = text(message);
  json["canRedeemInvite"] = canRedeemInvite;
  return json;
}

}  // namespace vemba
