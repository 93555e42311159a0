#pragma once

#include <QString>

#include <optional>

#include "core/utils/json.h"

namespace vemba {

enum class AccessState { active, waitlisted, disabled };

// "active", "waitlisted", "disabled": the wire and cache form.
QString toString(AccessState state);

// What the back-end says about whether this account may use the service. Read leniently: anything
// unknown reads as active.
struct AccountAccess {
  AccessState state = AccessState::active;
  std::optional<QString> reason;
  std::optional<QString> message;
  bool canRedeemInvite = false;

  bool operator==(const AccountAccess&) const = default;

  static AccountAccess active() { return {}; }
  // A non-object gives the active access.
  static AccountAccess fromJson(const Json& json);
  Json toJson() const;
};

}  // namespace vemba
