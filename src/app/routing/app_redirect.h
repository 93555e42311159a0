#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include "app/routing/route_inputs.h"

namespace vemba {

struct RedirectInputs {
  QString uri;              // the target's full location
  QString matchedLocation;  // its path, without query
  std::optional<AuthSession> session;
  RouteAccess access;
  bool onboarded = false;
  std::function<void(const QString&)> captureInvite;  // given the link as written
};

// Keeps the signed-out, waitlisted and not-onboarded user on their screens and turns an app link into
// its in-app location. Nothing: stay.
std::optional<QString> appRedirect(const RedirectInputs& in);

}  // namespace vemba
